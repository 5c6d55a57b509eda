#pragma once

#include "core/diag/PrintableText.h"
#include "core/netsetup/AdapterSetup.h"

#include <QTextStream>

// Page 4 on the console: every status change is one line on standard error.
class ConsoleSetupView : public AdapterSetupView
{
public:
    explicit ConsoleSetupView(QTextStream& err)
        : err_(err)
    {
    }
    void SetTitle(const QString& text) override { err_ << PrintableText::Lines(text) << Qt::endl; }
    void SetMainRes(const QString& text) override { Line(QStringLiteral("Сетевые настройки: "), text, main_); }
    void SetDnsRes(const QString& text) override { Line(QStringLiteral("DNS настройки: "), text, dns_); }
    // Why a step failed, as page 4 shows it beneath the results.
    void SetReason(const QString& text) override
    {
        if (!text.isEmpty())
            err_ << text << Qt::endl;
    }
    void ShowNext(bool) override {}
    void ShowBack(bool) override {}

private:
    void Line(const QString& label, const QString& text, QString& last)
    {
        if (text == last)
            return;
        last = text;
        err_ << label << PrintableText::Lines(text) << Qt::endl;
    }
    QTextStream& err_;
    QString main_, dns_;
};
