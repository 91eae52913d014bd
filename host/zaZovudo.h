#pragma once
// Exports of the installation's report library, looked up by name with GetLibProcAddress at
// each run. The action object carries the report settings as Qt properties (names below); the
// report view is the control whose content is reported. The file name is null-terminated GB18030.

#include <QString>

class QObject;
class QWidget;

inline constexpr const char* zaZovudoDllName = "zaZovudo.dll";
inline constexpr const char* ReportToExcelName = "ReportToExcel";
inline constexpr const char* ReportPrintName = "ReportPrint";

// Properties of the action object that the library reads.
inline constexpr const char* ReportTitleProperty = "ReportTitle";
inline constexpr const char* ShowTitleProperty = "ShowTitle";
inline constexpr const char* AutoFitColsWidthProperty = "AutoFitColsWidth";
inline constexpr const char* PagesInfoProperty = "PagesInfo";
inline constexpr const char* PageFootControlNameProperty = "PageFootControlName";
inline constexpr const char* DefaultFileProperty = "DefaultFile";
inline constexpr const char* SaveFileDlgProperty = "SaveFileDlg";

extern "C" {
// Non-zero on success; zero with a message in `error` on failure.
using ReportToExcelFunc = unsigned char (*)(QObject* action, QWidget* reportView, const char* fileName, QString* error);
using ReportPrintFunc = unsigned char (*)(QObject* action, QWidget* reportView, QString* error);
}
