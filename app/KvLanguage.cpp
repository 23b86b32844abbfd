#include "app/KvLanguage.h"

#include "zel/KvGlobal.h"

namespace {

// Codes as the services have always been told them, odd ones included.
const KvLanguageEntry g_languages[] = {
    {L"Afrikaans", L"af", 0x0436},
    {L"Albanian", L"sq-al", 0x041C},
    {L"Arabic-ArabEmirates", L"ar-ae", 0x3801},
    {L"Arabic-Bahrain", L"ar-bh", 0x3C01},
    {L"Arabic-Algeria", L"ar-dz", 0x1401},
    {L"Arabic-Egypt", L"ar-eg", 0x0C01},
    {L"Arabic-Iraq", L"ar-iq", 0x0801},
    {L"Arabic-Jordan", L"ar-jo", 0x2C01},
    {L"Arabic-Kuwait", L"ar-kw", 0x3401},
    {L"Arabic-Lebanon", L"ar-lb", 0x3001},
    {L"Arabic-Libya", L"ar-ly", 0x1001},
    {L"Arabic-Morocco", L"ar-ma", 0x1801},
    {L"Arabic-Oman", L"ar-om", 0x2001},
    {L"Arabic-Qatar", L"ar-qa", 0x4001},
    {L"Arabic-Saudi Arabia", L"ar-sa", 0x0401},
    {L"Arabic-Syria", L"ar-sy", 0x2801},
    {L"Arabic-Tunisia", L"ar-tn", 0x1C01},
    {L"Arabic-Yemen", L"ar-ye", 0x2401},
    {L"Armenian", L"hy", 0x042B},
    {L"Azeri-Latin", L"az-az", 0x042C},
    {L"Azeri-Cyrillic", L"az-az", 0x082C},
    {L"Basque", L"eu", 0x042D},
    {L"Belarusian", L"be", 0x0423},
    {L"Bulgarian", L"bg", 0x0402},
    {L"Catalan", L"ca", 0x0403},
    {L"Chinese-China", L"zh-cn", 0x0804},
    {L"Chinese-Hong Kong SAR", L"zh-hk", 0x0C04},
    {L"Chinese-Macau SAR", L"zh-mo", 0x1404},
    {L"Chinese-Singapore", L"zh-sg", 0x1004},
    {L"Chinese-Taiwan", L"zh-tw", 0x0404},
    {L"Croatian", L"hr", 0x041A},
    {L"Czech", L"cs-cz", 0x0405},
    {L"Danish", L"da-dk", 0x0406},
    {L"Dutch-The Netherlands", L"nl-nl", 0x0413},
    {L"Dutch-Belgium", L"nl-be", 0x0813},
    {L"English-Australia", L"en-au", 0x0C09},
    {L"English-Belize", L"en-bz", 0x2809},
    {L"English-Canada", L"en-ca", 0x1009},
    {L"English-Caribbean", L"en-cb", 0x2409},
    {L"English-Ireland", L"en-ie", 0x1809},
    {L"English-Jamaica", L"en-jm", 0x2009},
    {L"English-New Zealand", L"en-nz", 0x1409},
    {L"English-Phillippines", L"en-ph", 0x3409},
    {L"English-South Africa", L"en-za", 0x1C09},
    {L"English-Trinidad", L"en-tt", 0x2C09},
    {L"English-United Kingdom", L"en-gb", 0x0809},
    {L"English-United States", L"en-us", 0x0409},
    {L"Estonian", L"et-ee", 0x0425},
    {L"Farsi", L"fa", 0x0429},
    {L"Finnish", L"fi", 0x040B},
    {L"Faroese", L"fo", 0x0438},
    {L"French-France", L"fr-fr", 0x040C},
    {L"French-Belgium", L"fr-be", 0x080C},
    {L"French-Canada", L"fr-ca", 0x0C0C},
    {L"French-Luxembourg", L"fr-lu", 0x140C},
    {L"French-Switzerland", L"fr-ch", 0x100C},
    {L"Gaelic-Ireland", L"gd-ie", 0x083C},
    {L"Gaelic-Scotland", L"gd", 0x043C},
    {L"German-Germany", L"de-de", 0x0407},
    {L"German-Austria", L"de-at", 0x0C07},
    {L"German-Liechtenstein", L"de-li", 0x1407},
    {L"German-Luxembourg", L"de-lu", 0x1007},
    {L"German-Switzerland", L"de-ch", 0x0807},
    {L"Greek", L"el", 0x0408},
    {L"Hebrew", L"he", 0x040D},
    {L"Hindi", L"hi", 0x0439},
    {L"Hungarian", L"hu", 0x040E},
    {L"Icelandic", L"is", 0x040F},
    {L"Indonesian", L"id", 0x0421},
    {L"Italian-Italy", L"it-it", 0x0410},
    {L"Italian-Switzerland", L"it-ch", 0x0810},
    {L"Japanese", L"ja-jp", 0x0411},
    {L"Korean", L"ko", 0x0412},
    {L"Latvian", L"lv", 0x0426},
    {L"Lithuanian", L"lt-lt", 0x0427},
    {L"FYRO Macedonian", L"mk-mk", 0x042F},
    {L"Malay-Malaysia", L"ms-my", 0x043E},
    {L"Malay-Brunei", L"ms-bn", 0x083E},
    {L"Maltese", L"mt", 0x043A},
    {L"Marathi", L"mr", 0x044E},
    {L"Norwegian-Bokm\u00e5l", L"no-no", 0x0414},
    {L"Norwegian-Nynorsk", L"no-no", 0x0814},
    {L"Polish", L"pl", 0x0415},
    {L"Portuguese-Portugal", L"pt-pt", 0x0816},
    {L"Portuguese-Brazil", L"pt-br", 0x0416},
    {L"Raeto-Romance", L"rm", 0x0417},
    {L"Romanian-Romania", L"ro", 0x0418},
    {L"Romanian-Moldova", L"ro-mo", 0x0818},
    {L"Russian", L"ru", 0x0419},
    {L"Russian-Moldova", L"ru-mo", 0x0819},
    {L"Sanskrit", L"sa", 0x044F},
    {L"Serbian-Cyrillic", L"sr-sp", 0x0C1A},
    {L"Serbian-Latin", L"sr-sp", 0x081A},
    {L"Setsuana", L"tn", 0x0432},
    {L"Slovenian", L"sl-si", 0x0424},
    {L"Slovak", L"sk-sk", 0x041B},
    {L"Sorbian", L"sb", 0x042E},
    {L"Spanish-Spain", L"es-es", 0x0C0A},
    {L"Spanish-Traditional", L"es-es", 0x040A},
    {L"Spanish-Argentina", L"es-ar", 0x2C0A},
    {L"Spanish-Bolivia", L"es-bo", 0x400A},
    {L"Spanish-Chile", L"es-cl", 0x340A},
    {L"Spanish-Colombia", L"es-co", 0x240A},
    {L"Spanish-Costa Rica", L"es-cr", 0x140A},
    {L"Spanish-DomRep", L"es-do", 0x1C0A},
    {L"Spanish-Ecuador", L"es-ec", 0x300A},
    {L"Spanish-Guatemala", L"es-gt", 0x100A},
    {L"Spanish-Honduras", L"es-hn", 0x480A},
    {L"Spanish-Mexico", L"es-mx", 0x080A},
    {L"Spanish-Nicaragua", L"es-ni", 0x4C0A},
    {L"Spanish-Panama", L"es-pa", 0x180A},
    {L"Spanish-Peru", L"es-pe", 0x280A},
    {L"Spanish-Puerto Rico", L"es-pr", 0x500A},
    {L"Spanish-Paraguay", L"es-py", 0x3C0A},
    {L"Spanish-El Salvador", L"es-sv", 0x440A},
    {L"Spanish-Uruguay", L"es-uy", 0x380A},
    {L"Spanish-Venezuela", L"es-ve", 0x200A},
    {L"Sutu", L"sx", 0x0430},
    {L"Swahili", L"sw", 0x0441},
    {L"Swedish-Sweden", L"sv-se", 0x041D},
    {L"Swedish-Finland", L"sv-fi", 0x081D},
    {L"Tamil", L"ta", 0x0449},
    {L"Tatar", L"tt", 0x0444},
    {L"Thai", L"th", 0x041E},
    {L"Turkish", L"tr", 0x041F},
    {L"Tsonga", L"ts", 0x0431},
    {L"Ukrainian", L"uk-ua", 0x0422},
    {L"Urdu", L"ur", 0x0420},
    {L"Uzbek-Cyrillic", L"uz-uz", 0x0843},
    {L"Uzbek-Latin", L"uz-uz", 0x0443},
    {L"Vietnamese", L"vi", 0x042A},
    {L"Xhosa", L"xh", 0x0434},
    {L"Yiddish", L"yi", 0x043D},
    {L"Zulu", L"zu", 0x0435},
    {L"", L"", 0},
};

// Tokens of the code split at "-", trimmed.
void SplitCode(CStringArray& parts, LANGID id)
{
    SplitString(parts, GetLanguageCode(id), TRUE, L"-");
}

} // namespace

const KvLanguageEntry* GetLanguageTable()
{
    return g_languages;
}

CString GetLanguageCode(LANGID id)
{
    for (const KvLanguageEntry* row = g_languages; row->name[0]; ++row) {
        if (row->id == id)
            return CString(row->code);
    }
    return CString();
}

CString GetLanguageCountry(LANGID id, BOOL upper)
{
    CStringArray parts;
    SplitCode(parts, id);
    if (parts.GetSize() == 0)
        return CString();
    CString country = parts.GetSize() == 2 ? parts[1] : parts[0];
    if (upper)
        country.MakeUpper();
    else
        country.MakeLower();
    return country;
}

CString GetLanguagePrimary(LANGID id, BOOL lower)
{
    CStringArray parts;
    SplitCode(parts, id);
    if (parts.GetSize() == 0)
        return CString();
    CString primary = parts[0];
    if (lower)
        primary.MakeLower();
    else
        primary.MakeUpper();
    return primary;
}
