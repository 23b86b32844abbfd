// Resource ids shared by the plug-in and its localisation resource libraries.
#pragma once

// Strings
#define IDS_ZELEXCEPTION_DEFAULT      2     // default message of CKvZELException
#define IDS_APPLICATION_NAME          4     // application name, title of every message box
#define IDS_XML_READ_FAILED           71    // XML reading failures
#define IDS_NO_XML_COMPONENT          76    // no XML component can be created
#define IDS_SERVICE_ERROR             79    // service error or failed upload
#define IDS_ZELEXCEPTION_DETAIL       85    // detail line of CKvZELException
#define IDS_SAVELOG_FILTER            91    // file-type filter of the save-log dialog
#define IDS_SAVELOG_SAVED             92    // message after the log export was saved
#define IDS_UPLOAD_PROGRESS           97    // upload progress text
#define IDS_UPLOAD_PROGRESS_DETAIL    98    // upload progress detail
#define IDS_KVEXCEPTION_DEFAULT       99    // default message of CKvException
#define IDS_KVEXCEPTION_DETAIL        100   // detail line of CKvException
#define IDS_USERDATA_SERVICE_FIRST    113   // display texts of the user-data services: 113..124
#define IDS_USERDATA_SERVICE_LAST     124
#define IDS_OFFLINE_MESSAGE           125   // text of the offline box
#define IDS_USERDATA_SERVICE_EXTRA    126   // display text of the last user-data service

// Bitmaps
#define IDB_SECURE_PAGE               12212 // secure-page mark of the login dialog

// Login dialog and its controls
#define IDD_LOGIN                     12220
#define IDC_LOGIN_BROWSER_FRAME       12221 // placeholder: where the browser window goes
#define IDC_LOGIN_STATUS              12222 // static text
#define IDC_LOGIN_SECURE_MARK         12223 // static showing IDB_SECURE_PAGE
#define IDC_LOGIN_CHECK               12285 // hidden check box

// Internet settings dialog and its controls
#define IDD_INTERNET_SETTINGS         12270
#define IDC_INET_BUFFERSIZE_SLIDER    12283 // trackbar, kilobytes
#define IDC_INET_BUFFERSIZE_LABEL     12284 // buffer size in bytes
#define IDC_INET_RETRIES              12288
#define IDC_INET_TIMEOUT              12289
#define IDC_INET_CALLBACKTIMEOUT      12291
