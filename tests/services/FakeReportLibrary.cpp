// A report library with chosen answers, for the report actions' tests. It notes on the action
// what it was called with (dynamic properties "called", "calledFile", "calledView",
// "writableAtCall") and answers with the action's "fakeResult" and "fakeError".

#include "host/CodePage.h"
#include "host/zaZovudo.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace {

unsigned char answer(QObject* action, QWidget* view, const QString& file, QString* error)
{
    action->setProperty("called", action->property("called").toInt() + 1);
    action->setProperty("calledView", QVariant::fromValue<QObject*>(view));
    action->setProperty("calledFile", file);
    action->setProperty("writableAtCall", bool(QFile::permissions(file) & QFileDevice::WriteOwner));
    *error = action->property("fakeError").toString();
    return action->property("fakeResult").toBool() ? 1 : 0;
}

} // namespace

extern "C" {

unsigned char ReportToExcel(QObject* action, QWidget* reportView, const char* fileName, QString* error)
{
    return answer(action, reportView, FromCodePage(fileName), error);
}

unsigned char ReportPrint(QObject* action, QWidget* reportView, QString* error)
{
    return answer(action, reportView, QString(), error);
}
}
