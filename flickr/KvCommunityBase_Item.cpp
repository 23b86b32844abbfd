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
    constexpr int kCapacity = static_cast<int>(N) - 1;
    if (text.GetLength() > kCapacity)
        text = text.Left(kCapacity);
    WriteField(field, text);
}

template <size_t N>
void EscapeField(wchar_t (&field)[N])
{
    CString text = ReadField(field);
    if (EscapeXmlText(text) > 0)
        WriteField(field, text);
}

template <size_t N>
void DecodeField(wchar_t (&field)[N])
{
    CString text = ReadField(field);
    if (DecodeHtmlEntities(text) > 0)
        WriteField(field, text);
}

// Quoted phrases go behind the plain words; outside quotes a blank separates tags. Returns the
// number of changes made.
int RewriteTags(CString& tags)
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
    changes += static_cast<int>(EscapeXmlText(tags));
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
    if (RewriteTags(tags) != 0)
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
