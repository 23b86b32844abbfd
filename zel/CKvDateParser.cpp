/*
 * Turns a date text into a 64-bit count of FILETIME ticks. Parse offers the text to a replaceable
 * platform parser first; if that refuses it, or gives fields the calendar check rejects,
 * ParseByLayout takes over. There DetectLayout picks one reader by punctuation and length, the
 * reader fills the fields and a zone offset, and ToFileTime combines both. The platform's fields
 * are converted as they stand, without any offset. The result is kept in m_nFileTime, where 0
 * means no date. Platform parser and locale are globals shared by all parser objects.
 */
#include "zel/CKvDateParser.h"

#include <oleauto.h>

#include "zel/KvGlobal.h"

namespace {

struct CDateFields
{
    // Everything starts at 0, so a part that a layout cannot read stays 0; for day, month or year
    // IsPlausible then refuses the date.
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

constexpr LPCWSTR kEnglishFull[12] = {L"January", L"February", L"March",     L"April",
                                      L"May",     L"June",     L"July",      L"August",
                                      L"September", L"October", L"November", L"December"};
constexpr LPCWSTR kEnglishShort[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                       L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
constexpr LPCWSTR kGermanShort[12] = {L"Jan", L"Feb", L"M\u00e4r", L"Apr", L"Mai", L"Jun",
                                      L"Jul", L"Aug", L"Sep", L"Okt", L"Nov", L"Dez"};

struct CZoneRow
{
    // Compared with whole tokens and case-sensitively, so "gmt" finds no row.
    LPCWSTR name;
    // Whole hours east of UTC; offsets with minutes can only come from a numeric zone.
    int hours;
};

// Row 13 also stands for a numeric offset written in the text.
constexpr CZoneRow kZones[65] = {
    {L"", 0},      {L"GMT", 0},   {L"UT", 0},     {L"MEZ", 1},   {L"EST", -5},  {L"EDT", -4},
    {L"CST", -6},  {L"CDT", -5},  {L"MST", -7},   {L"MDT", -6},  {L"PST", -8},  {L"PDT", -7},
    {L"1ALPHA", 0}, {L"LOCAL", 0}, {L"CET", 1},   {L"WET", 0},   {L"MET", 1},   {L"BST", 1},
    {L"IST", 1},   {L"MESZ", 2},  {L"EET", 2},    {L"R1T", 2},   {L"R2T", 3},   {L"BA.T", 3},
    {L"USZ3", 4},  {L"USZ4", 5},  {L"USZ5", 6},   {L"NST", 7},   {L"USZ6", 7},  {L"SST", 7},
    {L"CXT", 7},   {L"JT", 8},    {L"USZ7", 8},   {L"CCT", 8},   {L"WEST", 9},  {L"JST", 9},
    {L"USZ8", 9},  {L"SAST", 9},  {L"ACST", 10},  {L"AEST", 10}, {L"USZ9", 10}, {L"GST", 10},
    {L"AEDT", 11}, {L"NFT", 11},  {L"NZT", 12},   {L"NZST", 13}, {L"AZ", 0},    {L"WAT", -1},
    {L"AT", -1},   {L"O", -2},    {L"NDT", -2},   {L"ADT", -3},  {L"BZT2", -3}, {L"NFLT", -3},
    {L"AST", -4},  {L"EWT", -4},  {L"CWT", -5},   {L"MWT", -6},  {L"PWT", -7},  {L"YST", -9},
    {L"AKST", -9}, {L"HADT", -9}, {L"HST", -10},  {L"BE.T", -11}, {L"NT", -11},
};
// The index of the LOCAL row. A text that names LOCAL lands here too and, having no sign
// character, gets offset 0.
constexpr int kZoneNumeric = 13;
// The colon splits "08:49:37" into three tokens for the free form. Plus and minus are not in the
// list, so "+0100" stays whole.
constexpr LPCWSTR kTokenDelimiters = L" ,\t\n:";
// FILETIME counts in units of 100 nanoseconds.
constexpr LONGLONG kTicksPerSecond = 10000000;

// ---------------------------------------------------------------------------------------------
// Reading pieces of the text; every read stays inside the text.

CString Piece(const CString& text, int position, int count)
{
    // The layouts read at fixed positions without checking the length first. A position outside
    // the text gives an empty piece, which reads as the number 0 or as no month.
    if (position < 0 || position >= text.GetLength() || count <= 0)
        return CString();
    return text.Mid(position, count);
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// A decimal number that stops at the first non-digit: leading blanks skipped, a sign taken,
// 0 without digits. Large values saturate instead of overflowing.
int ReadNumber(const CString& text, int& position)
{
    const int length = text.GetLength();
    while (position < length && IsBlank(text[position]))
        ++position;
    bool negative = false;
    if (position < length && (text[position] == L'+' || text[position] == L'-'))
        negative = text[position++] == L'-';
    long long value = 0;
    while (position < length && text[position] >= L'0' && text[position] <= L'9') {
        // Once nine significant digits are taken, the rest are passed over but not added:
        // "12345678901" gives 123456789. The value thus stays at or below 999999999 and fits an
        // int, while position still moves past the whole number.
        if (value < 100000000)
            value = value * 10 + (text[position] - L'0');
        ++position;
    }
    return static_cast<int>(negative ? -value : value);
}

int NumberAt(const CString& text, int position, int count)
{
    int at = 0;
    // Cutting the piece first keeps the number from running on into the next digits: in "+0130",
    // two characters from position 1 give 1 and two from position 3 give 30.
    return ReadNumber(Piece(text, position, count), at);
}

// Three numbers parted by the separator, as "%d<sep>%d<sep>%d" reads them: a number after a
// missing separator stays 0.
void ReadTriple(const CString& text, wchar_t separator, int& first, int& second, int& third)
{
    // Cleared first, because each early return leaves the remaining fields as they are.
    first = second = third = 0;
    int at = 0;
    int* fields[] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.GetLength() || text[at] != separator)
                return;
            ++at;
        }
        const int start = at;
        *fields[i] = ReadNumber(text, at);
        // Nothing was consumed, so there is no number here and the later fields stay 0.
        if (at == start)
            return;
    }
}

int FindMonth(const CString& name, const LPCWSTR (&table)[12])
{
    for (int i = 0; i < 12; ++i)
        if (name == table[i])
            return i + 1;
    return 0;
}

// Longer than three characters: the full English names; exactly three: the short names of the
// language; else 0.
int MonthFromName(const CString& name, bool german)
{
    // "May" has three letters and is therefore found in the short table, not among the full names.
    if (name.GetLength() > 3)
        return FindMonth(name, kEnglishFull);
    if (name.GetLength() == 3)
        return FindMonth(name, german ? kGermanShort : kEnglishShort);
    return 0;
}

void Tokens(const CString& text, CStringArray& tokens)
{
    SplitString(tokens, text, FALSE, kTokenDelimiters);
}

// The numeric row when a sign occurs; else the first row whose name is one of the text's
// tokens (whole tokens only: "CEST" is no "EST", the "O" of "Oct" no zone); else 0.
int ZoneIndex(const CString& text)
{
    // The sign may stand anywhere in the text, a hyphen in the date included, and wins over any
    // zone name.
    if (text.Find(L'+') >= 0 || text.Find(L'-') >= 0)
        return kZoneNumeric;
    CStringArray tokens;
    Tokens(text, tokens);
    // Starts at 1, as row 0 is the answer for no zone. With several zone names in the text the
    // earlier row wins, not the earlier token.
    for (int row = 1; row < 65; ++row)
        for (INT_PTR i = 0; i < tokens.GetSize(); ++i)
            if (tokens[i] == kZones[row].name)
                return row;
    return 0;
}

// East of UTC is positive. A numeric zone without a sign character has no offset.
LONGLONG ZoneOffset(int index, wchar_t sign, int hours, int minutes)
{
    if (index == kZoneNumeric) {
        // The sign applies to hours and minutes together: "-0130" gives (1 * 60 + 30) * 60 = 5400
        // seconds, returned as -5400.
        const LONGLONG seconds = (static_cast<LONGLONG>(hours) * 60 + minutes) * 60;
        return sign == L'+' ? seconds : sign == L'-' ? -seconds : 0;
    }
    return (index > 0 && index < 65) ? static_cast<LONGLONG>(kZones[index].hours) * 3600 : 0;
}

bool IsPlausible(const CDateFields& f)
{
    // Tests for presence and year only; upper limits of day, month and time are left to InRange.
    return f.day != 0 && f.month != 0 && f.year >= 1970 && f.year <= 2038;
}

bool InRange(const CDateFields& f)
{
    return f.year >= 1900 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31
           && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0
           && f.second <= 59;
}

// The fields read as the machine's local time; FALSE when that time cannot be represented.
bool ToLocalTime(const CDateFields& f, CTime& time)
{
    // Checked before CTime is built, so hour 24 or second 60 is refused instead of being carried
    // over.
    if (!InRange(f))
        return false;
    // The -1 leaves it to the runtime whether daylight saving time applies on that date.
    time = CTime(f.year, f.month, f.day, f.hour, f.minute, f.second, -1);
    // CTime counts seconds from 1970, so an earlier time, or one that could not be converted, is
    // negative. Years from 1900 pass InRange but can still fail here.
    return time.GetTime() >= 0;
}

// The fields through the local calendar (a day past the month's end rolls over), then the
// written zone's offset taken off, so that a zoned date gives its UTC instant.
bool ToFileTime(const CDateFields& f, LONGLONG offsetSeconds, ULONGLONG& result)
{
    CTime time;
    SYSTEMTIME local = {};
    FILETIME fileTime = {};
    if (!ToLocalTime(f, time) || !time.GetAsSystemTime(local) || !::SystemTimeToFileTime(&local, &fileTime))
        return false;
    ULARGE_INTEGER ticks;
    ticks.LowPart = fileTime.dwLowDateTime;
    ticks.HighPart = fileTime.dwHighDateTime;
    // East is positive, hence the subtraction: 08:49:37 EST has the offset -18000 seconds and
    // becomes 13:49:37 UTC.
    const LONGLONG shifted = static_cast<LONGLONG>(ticks.QuadPart) - offsetSeconds * kTicksPerSecond;
    // A negative count would turn into a huge value in the unsigned result.
    if (shifted < 0)
        return false;
    result = static_cast<ULONGLONG>(shifted);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The layouts. Each fills the fields and the zone offset; FALSE when the text does not fit.

struct CLayoutResult
{
    CDateFields fields;
    // Seconds east of UTC; layouts without a zone leave it at 0.
    LONGLONG offset = 0;
};

void ReadTime(const CString& text, int position, CDateFields& f)
{
    // Expects "HH:MM:SS" from position on; the separators are skipped, not checked.
    f.hour = NumberAt(text, position, 2);
    f.minute = NumberAt(text, position + 3, 2);
    f.second = NumberAt(text, position + 6, 2);
}

LONGLONG NumericOrNamedOffset(const CString& text, int zone, int signAt)
{
    // The sign stands at signAt, two digits of hours and two of minutes follow: "+0530" gives
    // 19800 seconds. For a named zone ZoneOffset ignores these readings and uses the table.
    const CString sign = Piece(text, signAt, 1);
    return ZoneOffset(zone, sign.IsEmpty() ? L'\0' : sign[0], NumberAt(text, signAt + 1, 2),
                      NumberAt(text, signAt + 3, 2));
}

// 1: "01/15/2008" month/day/year.
bool LayoutMonthDayYear(const CString& text, CLayoutResult& r)
{
    // Ten characters require leading zeros; "1/5/2008" is refused.
    if (text.GetLength() != 10)
        return false;
    ReadTriple(text, L'/', r.fields.month, r.fields.day, r.fields.year);
    return true;
}

// 4: "15-01-2008" day-month-year.
bool LayoutDayMonthYear(const CString& text, CLayoutResult& r)
{
    if (text.GetLength() != 10)
        return false;
    ReadTriple(text, L'-', r.fields.day, r.fields.month, r.fields.year);
    return true;
}

// 8: "2008-01-15..." year-month-day, the rest ignored.
bool LayoutYearMonthDay(const CString& text, CLayoutResult& r)
{
    // The time of day stays 0, also when the text goes on with one.
    ReadTriple(text, L'-', r.fields.year, r.fields.month, r.fields.day);
    return true;
}

// 2: "Sun, 06 Nov 1994 08:49:37 GMT".
bool LayoutRfc1123(const CString& text, CLayoutResult& r)
{
    const int length = text.GetLength();
    const int zone = ZoneIndex(text);
    // With the date and time taking 25 characters, 31 is a blank plus "+0100", 30 is "+0100"
    // without the blank, and 29 is a blank plus a three-letter zone. Only the last needs a known
    // zone; at the other lengths an unknown one counts as offset 0.
    if (!(length == 31 || length == 30 || (length == 29 && zone != 0)))
        return false;
    r.fields.day = NumberAt(text, 5, 2);
    r.fields.month = FindMonth(Piece(text, 8, 3), kEnglishShort);
    if (r.fields.month == 0)
        r.fields.month = FindMonth(Piece(text, 7, 3), kEnglishShort);
    r.fields.year = NumberAt(text, 12, 4);
    ReadTime(text, 17, r.fields);
    r.offset = NumericOrNamedOffset(text, zone, length == 30 ? 25 : 26);
    return true;
}

// 6: "So, 06 Nov 1994 08:49:37 MEZ".
bool LayoutGermanRfc1123(const CString& text, CLayoutResult& r)
{
    const int length = text.GetLength();
    const int zone = ZoneIndex(text);
    // The weekday has two letters here, so each length and position is one less than in the
    // English layout.
    if (!(length == 30 || length == 29 || (length == 28 && zone != 0)))
        return false;
    r.fields.day = NumberAt(text, 4, 2);
    r.fields.month = FindMonth(Piece(text, 7, 3), kGermanShort);
    r.fields.year = NumberAt(text, 11, 4);
    ReadTime(text, 16, r.fields);
    r.offset = NumericOrNamedOffset(text, zone, length == 29 ? 24 : 25);
    return true;
}

// 3: "Sunday, 06 November 1994 08:49:37 GMT".
bool LayoutLongForm(const CString& text, CLayoutResult& r)
{
    const int zone = ZoneIndex(text);
    if (text.GetLength() < 32 || zone == 0)
        return false;
    const int comma = text.Find(L',');
    const int blank = text.Find(L' ', comma + 5);
    // Tested after both searches; without a comma the second search merely starts at position 4,
    // and its result is dropped here.
    if (comma < 0 || blank < 0)
        return false;
    r.fields.day = NumberAt(text, comma + 2, 2);
    // The name runs from comma + 5 to the next blank, so its length may vary, and later positions
    // count from that blank. In the example above the comma is at 6, the month at 11, the blank at
    // 19, the year at 20, the time at 25 and the zone at 34.
    r.fields.month = MonthFromName(text.Mid(comma + 5, blank - (comma + 5)), false);
    r.fields.year = NumberAt(text, blank + 1, 4);
    ReadTime(text, blank + 6, r.fields);
    r.offset = NumericOrNamedOffset(text, zone, blank + 15);
    return true;
}

// 5: "Sun, 06 Nov 1994", the date alone.
bool LayoutDateOnly(const CString& text, CLayoutResult& r)
{
    // Same positions as in layout 2; the time stays midnight.
    r.fields.day = NumberAt(text, 5, 2);
    r.fields.month = FindMonth(Piece(text, 8, 3), kEnglishShort);
    r.fields.year = NumberAt(text, 12, 4);
    return true;
}

// 7: "06 Nov 1994 08:49:37 GMT", tokens in that order; holds only with a zone.
bool LayoutFreeForm(const CString& text, CLayoutResult& r)
{
    CStringArray tokens;
    Tokens(text, tokens);
    // An index past the last token gives an empty text, so a short input reads as zeros instead of
    // going out of bounds.
    auto token = [&tokens](int i) { return i < tokens.GetSize() ? tokens[i] : CString(); };
    auto number = [&token](int i) { return NumberAt(token(i), 0, token(i).GetLength()); };

    r.fields.day = number(0);
    // The month may be a number or an English name; "Nov" reads as 0 and then goes to the name
    // lookup.
    r.fields.month = number(1);
    if (r.fields.month == 0)
        r.fields.month = MonthFromName(token(1), false);
    r.fields.year = number(2);
    r.fields.hour = number(3);
    r.fields.minute = number(4);
    r.fields.second = number(5);
    const CString zoneToken = token(6);
    const int zone = ZoneIndex(zoneToken);
    // DetectLayout uses this function as its last probe on arbitrary text, so it has to refuse on
    // its own what is no date.
    if (!IsPlausible(r.fields) || zone == 0)
        return false;
    r.offset = NumericOrNamedOffset(zoneToken, zone, 0);
    return true;
}

using LayoutReader = bool (*)(const CString& text, CLayoutResult& result);

// The first rule that holds decides the layout; none gives NULL.
LayoutReader DetectLayout(const CString& text)
{
    const int length = text.GetLength();
    const int comma = text.Find(L',');
    const int hyphen = text.Find(L'-');
    // Goes before the test for a comma at 3: "Sun, 06 November 1994 08:49:37 GMT" has one there
    // too, but needs the layout with a month of variable length.
    if (comma >= 0 && length >= 32)
        return LayoutLongForm;
    // "Sun, 06 Nov 1994" also has its comma at 3, and layout 2 would refuse its length. No second
    // layout is tried once one is chosen.
    if (comma >= 0 && length == 16)
        return LayoutDateOnly;
    if (comma == 3)
        return LayoutRfc1123;
    if (comma == 2)
        return LayoutGermanRfc1123;
    if (text.Find(L'/') >= 0)
        return LayoutMonthDayYear;
    // The position of the first hyphen tells which part leads: 2 in "15-01-2008", 4 in
    // "2008-01-15". A later one, as in a "-0500" zone, falls through to the free form.
    if (hyphen >= 0 && hyphen < 4)
        return LayoutDayMonthYear;
    if (hyphen == 4)
        return LayoutYearMonthDay;
    CLayoutResult probe;
    if (LayoutFreeForm(text, probe))
        return LayoutFreeForm;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The platform's parser.

LCID g_platformLocale = LOCALE_USER_DEFAULT;

BOOL VariantDateParser(LPCWSTR text, SYSTEMTIME* fields)
{
    CString copy(text);     // the platform takes a writable text
    DATE date = 0;
    // The locale decides how the platform reads ambiguous orders of day and month.
    if (FAILED(::VarDateFromStr(copy.GetBuffer(), g_platformLocale, 0, &date)))
        return FALSE;
    return ::VariantTimeToSystemTime(date, fields);
}

// Never null: SetPlatformParser puts the built-in parser back when given null, so Parse calls it
// unchecked.
CKvDateParser::PlatformParser g_pfnPlatformParser = VariantDateParser;

// From 1900 on the fields must be a time the machine's calendar can hold; earlier dates are
// taken as they are.
bool AcceptPlatformFields(const SYSTEMTIME& s)
{
    // A text with only a time of day comes back from the platform dated 30 December 1899 and is
    // accepted through this branch.
    if (s.wYear < 1900)
        return true;
    const CDateFields f{s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond};
    CTime time;
    return ToLocalTime(f, time);
}

} // namespace

BOOL CKvDateParser::Parse(LPCWSTR text)
{
    if (text == nullptr || *text == L'\0')
        return FALSE;

    SYSTEMTIME fields = {};
    if (g_pfnPlatformParser(text, &fields) && AcceptPlatformFields(fields)) {
        // Results are whole seconds, as they are from the layouts.
        fields.wMilliseconds = 0;
        FILETIME fileTime = {};
        // Years before 1601 do not convert. Parse still returns TRUE then and m_nFileTime keeps
        // its former value, so callers need the result of GetFileTime as well.
        if (::SystemTimeToFileTime(&fields, &fileTime))
            m_nFileTime = (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
        return TRUE;
    }
    return ParseByLayout(CString(text));
}

BOOL CKvDateParser::ParseByLayout(const CString& text)
{
    const LayoutReader layout = DetectLayout(text);
    CLayoutResult result;
    // The plausibility test limits all layouts to 1970 through 2038; the platform path has its own
    // check.
    if (!layout || !layout(text, result) || !IsPlausible(result.fields))
        return FALSE;
    ULONGLONG fileTime = 0;
    if (!ToFileTime(result.fields, result.offset, fileTime))
        return FALSE;
    // Written only after every step has succeeded, so a refused text leaves an earlier result in
    // place.
    m_nFileTime = fileTime;
    return TRUE;
}

BOOL CKvDateParser::GetFileTime(FILETIME* fileTime) const
{
    if (m_nFileTime == 0 || fileTime == nullptr)
        return FALSE;
    fileTime->dwLowDateTime = static_cast<DWORD>(m_nFileTime);
    fileTime->dwHighDateTime = static_cast<DWORD>(m_nFileTime >> 32);
    return TRUE;
}

CKvDateParser::PlatformParser CKvDateParser::SetPlatformParser(PlatformParser parser)
{
    // Handed back so that a caller can restore it later. The change affects every parser object.
    const PlatformParser previous = g_pfnPlatformParser;
    g_pfnPlatformParser = parser ? parser : VariantDateParser;
    return previous;
}

void CKvDateParser::SetPlatformLocale(LCID locale)
{
    // Read by the built-in platform parser only; a replacement set by SetPlatformParser does not
    // receive it.
    g_platformLocale = locale;
}

BOOL ParseDateString(LPCWSTR text, FILETIME* fileTime)
{
    if (fileTime == nullptr)
        return FALSE;
    CKvDateParser parser;
    // A fresh parser for each call, so no earlier result can show through; both steps must
    // succeed.
    return parser.Parse(text) && parser.GetFileTime(fileTime);
}
