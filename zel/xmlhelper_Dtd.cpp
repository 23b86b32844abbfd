// The look for a document type declaration before parsing: only the prolog is read, since the
// same characters inside a comment or a CDATA section of the document are harmless text.
#include "zel/xmlhelper.h"

#include <cwctype>

namespace {

// The byte layout of the code units, guessed from the first bytes as XML parsers do.
struct UnitLayout
{
    size_t width;           // bytes per code unit: 1, 2 or 4
    unsigned shift[4];      // bit position of each byte within the unit
};

constexpr UnitLayout kSingleByte = {1, {0, 0, 0, 0}};
constexpr UnitLayout kUtf16Le = {2, {0, 8, 0, 0}};
constexpr UnitLayout kUtf16Be = {2, {8, 0, 0, 0}};
constexpr UnitLayout kUcs4Le = {4, {0, 8, 16, 24}};
constexpr UnitLayout kUcs4Be = {4, {24, 16, 8, 0}};
constexpr UnitLayout kUcs4Order2143 = {4, {16, 24, 0, 8}};
constexpr UnitLayout kUcs4Order3412 = {4, {8, 0, 24, 16}};

// A byte-order mark and a leading ASCII character both leave their trace in which of the first
// four bytes are zero.
UnitLayout DetectLayout(const BYTE* data, size_t size)
{
    if (size >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))) {
        const bool wide = size >= 4 && data[2] == 0 && data[3] == 0;
        if (data[0] == 0xFF)
            return wide ? kUcs4Le : kUtf16Le;
        return wide ? kUcs4Order3412 : kUtf16Be;
    }
    if (size >= 4 && data[0] == 0 && data[1] == 0 && (data[2] == 0xFE || data[2] == 0xFF))
        return data[2] == 0xFE ? kUcs4Be : kUcs4Order2143;
    if (size < 4)
        return size >= 2 && (data[0] == 0) != (data[1] == 0) ? (data[0] == 0 ? kUtf16Be : kUtf16Le) : kSingleByte;
    const bool zero[4] = {data[0] == 0, data[1] == 0, data[2] == 0, data[3] == 0};
    if (zero[0] && zero[1] && zero[2] && !zero[3])
        return kUcs4Be;
    if (!zero[0] && zero[1] && zero[2] && zero[3])
        return kUcs4Le;
    if (zero[0] && zero[1] && !zero[2] && zero[3])
        return kUcs4Order2143;
    if (zero[0] && !zero[1] && zero[2] && zero[3])
        return kUcs4Order3412;
    if (zero[0] && !zero[1])
        return kUtf16Be;
    if (!zero[0] && zero[1])
        return kUtf16Le;
    return kSingleByte;
}

// Code units of text or bytes, read one at a time.
class UnitReader
{
public:
    UnitReader(LPCWSTR text, size_t length) : m_text(text), m_count(length) {}
    UnitReader(const BYTE* data, size_t size) : m_bytes(data), m_layout(DetectLayout(data, size))
    {
        m_count = size / m_layout.width;
    }

    size_t Count() const { return m_count; }
    unsigned At(size_t index) const
    {
        if (m_text)
            return static_cast<unsigned>(m_text[index]);
        const BYTE* unit = m_bytes + index * m_layout.width;
        unsigned value = 0;
        for (size_t i = 0; i < m_layout.width; ++i)
            value |= static_cast<unsigned>(unit[i]) << m_layout.shift[i];
        return value;
    }

private:
    LPCWSTR m_text = nullptr;
    const BYTE* m_bytes = nullptr;
    UnitLayout m_layout = kSingleByte;
    size_t m_count = 0;
};

unsigned LowerAscii(unsigned ch)
{
    return ch < 0x80 ? static_cast<unsigned>(std::towlower(ch)) : ch;
}

// The units from at on spell the ASCII word (compared without regard to case).
bool StartsWith(const UnitReader& units, size_t at, const char* word)
{
    for (size_t i = 0; word[i]; ++i) {
        if (at + i >= units.Count() || LowerAscii(units.At(at + i)) != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

// The index just after the next occurrence of the word from at on, or the count.
size_t SkipPast(const UnitReader& units, size_t at, const char* word)
{
    for (; at < units.Count(); ++at) {
        if (StartsWith(units, at, word))
            return at + strlen(word);
    }
    return units.Count();
}

// Blanks, a byte-order mark, declarations, processing instructions and comments may stand
// before the root element; the first other markup ends the prolog.
XmlPrologScan ScanProlog(const UnitReader& units, bool complete)
{
    for (size_t at = 0; at < units.Count();) {
        if (units.At(at) != '<') {
            ++at;
            continue;
        }
        if (at + 9 > units.Count() && !complete)
            return XmlPrologScan::Undecided;   // the markup may be cut
        if (StartsWith(units, at, "<!doctype"))
            return XmlPrologScan::DeclaresDtd;
        const char* end = StartsWith(units, at, "<?") ? "?>" : StartsWith(units, at, "<!--") ? "-->" : nullptr;
        if (!end)
            return XmlPrologScan::NoDtd;
        at = SkipPast(units, at + 2, end);
    }
    return complete ? XmlPrologScan::NoDtd : XmlPrologScan::Undecided;
}

} // namespace

bool XmlTextDeclaresDtd(LPCWSTR text, size_t length)
{
    return text && ScanProlog(UnitReader(text, length), true) == XmlPrologScan::DeclaresDtd;
}

bool XmlBytesDeclareDtd(const BYTE* data, size_t size)
{
    return ScanXmlBytesProlog(data, size, true) == XmlPrologScan::DeclaresDtd;
}

XmlPrologScan ScanXmlBytesProlog(const BYTE* data, size_t size, bool complete)
{
    if (!data)
        return XmlPrologScan::NoDtd;
    return ScanProlog(UnitReader(data, size), complete);
}
