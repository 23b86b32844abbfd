// The preparation of an upload item's texts: the "Created with" line, the escaping of title,
// description and tags with the tag list rewritten, and the decoding of entities. Every field is
// read within its capacity, terminated or not, and written back cut to it.
#include "flickr/KvCommunityBase.h"

#include "zel/KvGlobal.h"
#include "zel/xmlhelper.h"

#include <cwchar>

namespace {

constexpr LPCWSTR kCreatedWith = L"\r\nCreated with ";

template <size_t N>
CString ReadField(const wchar_t (&field)[N])
{
    return CString(field, static_cast<int>(wcsnlen(field, N)));
}

// Units a field holds before its terminator.
template <size_t N>
constexpr int Capacity(const wchar_t (&)[N])
{
    return static_cast<int>(N) - 1;
}

template <size_t N>
void WriteField(wchar_t (&field)[N], const CString& text)
{
    BoundedCopy(field, sizeof(field), text);
}

// The text with the addition, as far as the field holds it (its last unit is the terminator).
template <size_t N>
void AppendToField(wchar_t (&field)[N], const CString& addition)
{
    CString text = ReadField(field) + addition;
    text = text.Left(CharacterCut(text, text.GetLength(), Capacity(field)));
    WriteField(field, text);
}

// One character as the full escaping writes it: a reference, or the character itself.
CString EscapedCharacter(wchar_t ch)
{
    CString text(ch);
    EscapeXmlText(text);
    return text;
}

// The text escaped, when that fits the capacity. Otherwise a shorter text that the decoding
// (DecodeHtmlEntities) turns into the same as it turns the escaped one into, so that no
// character that fitted is lost: an "&" is escaped only where it begins an entity the decoding
// would replace, an apostrophe stays (its escape is decoded again), and "<", ">" and the double
// quote get their references as long as they fit. When the needed escapes alone overrun the
// capacity, the text ends after the last whole character or reference that fits. Returns the
// number of replacements the full escaping makes.
UINT EscapeToFit(CString& text, int capacity)
{
    CString escaped(text);
    const UINT count = EscapeXmlText(escaped);
    if (escaped.GetLength() <= capacity) {
        text = escaped;
        return count;
    }
    const int length = text.GetLength();
    auto needsEscape = [&](int at) { return text[at] == L'&' && StartsDecodedEntity(text.GetString() + at); };
    auto isOptional = [&](int at) { return text[at] == L'<' || text[at] == L'>' || text[at] == L'"'; };
    int needed = 0;
    for (int at = 0; at < length; ++at)
        needed += needsEscape(at) ? EscapedCharacter(L'&').GetLength() : 1;
    int spare = capacity - needed;
    CString fitted;
    for (int at = 0; at < length; ++at) {
        CString piece(text[at]);
        if (needsEscape(at)) {
            piece = EscapedCharacter(L'&');
        } else if (isOptional(at) && EscapedCharacter(text[at]).GetLength() - 1 <= spare) {
            piece = EscapedCharacter(text[at]);
            spare -= piece.GetLength() - 1;
        } else if (IS_HIGH_SURROGATE(text[at]) && at + 1 < length && IS_LOW_SURROGATE(text[at + 1])) {
            piece += text[++at];
        }
        if (fitted.GetLength() + piece.GetLength() > capacity)
            break;
        fitted += piece;
    }
    text = fitted;
    return count;
}

template <size_t N>
void EscapeField(wchar_t (&field)[N])
{
    CString text = ReadField(field);
    if (EscapeToFit(text, Capacity(field)) > 0)
        WriteField(field, text);
}

template <size_t N>
void DecodeField(wchar_t (&field)[N])
{
    CString text = ReadField(field);
    if (DecodeHtmlEntities(text) > 0)
        WriteField(field, text);
}

// Quoted phrases go behind the plain words; outside quotes a blank separates tags. The text keeps
// its length until it is escaped to fit the capacity. Returns the number of changes made.
int RewriteTags(CString& tags, int capacity)
{
    int changes = tags.Replace(L";", L",");
    CString plain;
    CString quoted;
    bool inQuotes = false;
    for (int i = 0; i < tags.GetLength(); ++i) {
        const wchar_t ch = tags[i];
        if (ch == L'"') {
            if (inQuotes) {
                plain += L',';
                ++changes;
            } else {
                quoted += L',';
            }
            inQuotes = !inQuotes;
        } else {
            (inQuotes ? quoted : plain) += ch;
        }
    }
    changes += plain.Replace(L" ", L",");
    tags = plain + quoted;
    changes += static_cast<int>(EscapeToFit(tags, capacity));
    return changes;
}

} // namespace

void CKvCommunityBase::AddCreatedWith(KvUploadItem* item)
{
    if (!item)
        return;
    const CString product = GetProductName(CString());
    // Already prepared once: neither the line nor the escaping is added again.
    if (ReadField(item->description).Find(kCreatedWith) >= 0)
        return;
    AppendToField(item->description, kCreatedWith + product);
    AppendToField(item->tags, L"," + product);
    NormaliseItemFields(item);
}

void CKvCommunityBase::NormaliseItemFields(KvUploadItem* item)
{
    if (!item)
        return;
    EscapeField(item->description);
    CString tags = ReadField(item->tags);
    if (RewriteTags(tags, Capacity(item->tags)) != 0)
        WriteField(item->tags, tags);
    EscapeField(item->title);
}

void CKvCommunityBase::DecodeItemEntities(KvUploadItem* item)
{
    if (!item)
        return;
    DecodeField(item->title);
    DecodeField(item->description);
    DecodeField(item->tags);
}
