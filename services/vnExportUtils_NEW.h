#pragma once
// The report actions: export the report view's list to an Excel file and print it, both done by
// the installation's report library, whose functions are looked up by name at every run. The
// actions carry the report settings as Qt properties; the library reads them from the action.

#include <QAction>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class TRepExportAction : public QAction {
    Q_OBJECT
    Q_PROPERTY(QWidget* ReportView READ ReportView WRITE SetReportView)
public:
    // Executing the action runs the report: its own ActionExecute is connected to triggered.
    explicit TRepExportAction(QObject* owner = nullptr);

    // The control whose content is reported; cleared when that control is destroyed.
    QWidget* ReportView() const { return m_reportView; }
    void SetReportView(QWidget* view) { m_reportView = view; }
    // Cleared at the start of every run; for the library, which may set it through SetReportFlag.
    bool ReportFlag() const { return m_reportFlag; }

    virtual void DoReport();

public slots:
    void ActionExecute();
    // A slot, so that the library, which knows the action only as a QObject, can reach it.
    virtual void SetReportFlag();

private:
    QPointer<QWidget> m_reportView;
    bool m_reportFlag = false;
};

class TRepExportExcel : public TRepExportAction {
    Q_OBJECT
    Q_PROPERTY(QString DefaultFile READ DefaultFile WRITE SetDefaultFile)
    Q_PROPERTY(bool SaveFileDlg READ SaveFileDlg WRITE SetSaveFileDlg)
    Q_PROPERTY(QString ReportTitle READ ReportTitle WRITE SetReportTitle)
    Q_PROPERTY(bool ShowTitle READ ShowTitle WRITE SetShowTitle)
public:
    // Caption "导出Excel".
    explicit TRepExportExcel(QObject* owner = nullptr);

    QString DefaultFile() const { return m_defaultFile; }
    void SetDefaultFile(const QString& file) { m_defaultFile = file; }
    bool SaveFileDlg() const { return m_saveFileDlg; }
    void SetSaveFileDlg(bool on) { m_saveFileDlg = on; }
    QString ReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const QString& title) { m_reportTitle = title; }
    bool ShowTitle() const { return m_showTitle; }
    void SetShowTitle(bool on) { m_showTitle = on; }

    // Exports to DefaultFile, asking for the file first when SaveFileDlg is set or it is empty.
    void DoReport() override;
    // The save dialog, titled with the action's caption and proposing DefaultFile; false when
    // cancelled. A chosen file that exists read-only (no owner write permission) is made
    // writable, since the user has just confirmed replacing it.
    bool AskFileName(QString& file);

private:
    QString m_defaultFile;
    bool m_saveFileDlg = false;
    QString m_reportTitle;
    bool m_showTitle = false;
};

class TRepPrintAction : public TRepExportAction {
    Q_OBJECT
    Q_PROPERTY(QString ReportTitle READ ReportTitle WRITE SetReportTitle)
    Q_PROPERTY(bool ShowTitle READ ShowTitle WRITE SetShowTitle)
    Q_PROPERTY(bool AutoFitColsWidth READ AutoFitColsWidth WRITE SetAutoFitColsWidth)
    Q_PROPERTY(QVariant PagesInfo READ PagesInfo WRITE SetPagesInfo)
    Q_PROPERTY(QString PageFootControlName READ PageFootControlName WRITE SetPageFootControlName)
public:
    using TRepExportAction::TRepExportAction;

    QString ReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const QString& title) { m_reportTitle = title; }
    bool ShowTitle() const { return m_showTitle; }
    void SetShowTitle(bool on) { m_showTitle = on; }
    bool AutoFitColsWidth() const { return m_autoFitColsWidth; }
    void SetAutoFitColsWidth(bool on) { m_autoFitColsWidth = on; }
    QVariant PagesInfo() const { return m_pagesInfo; }
    void SetPagesInfo(const QVariant& info) { m_pagesInfo = info; }
    QString PageFootControlName() const { return m_pageFootControlName; }
    void SetPageFootControlName(const QString& name) { m_pageFootControlName = name; }

    void DoReport() override;

private:
    QString m_reportTitle;
    bool m_showTitle = false;
    bool m_autoFitColsWidth = false;
    QVariant m_pagesInfo;
    QString m_pageFootControlName;
};

// The filter text of a file dialog ("description|patterns|…", patterns separated by ';') in Qt's
// name-filter form, one filter per pair.
QStringList QtNameFilters(const QString& filter);
