#include "cli/ConsoleRows.h"

#include "core/diag/PrintableText.h"
void ConsoleRows::Touch(StatusRow row)
{
    // The touched row is skipped because it may still change. Marking row A ok and then touching
    // row B prints "A: ok" during the call for B.
    for (int i = 0; i < StatusRowCount; ++i)
        if (i != static_cast<int>(row) && rows_[i].end != End::None && !rows_[i].printed)
            Print(i);
}

void ConsoleRows::Print(int index)
{
    rows_[index].printed = true;
    if (out_)
        *out_ << StatusRowCaption(static_cast<StatusRow>(index)) << ": "
              << PrintableText::Escape(Shown(static_cast<StatusRow>(index))) << Qt::endl;
}

void ConsoleRows::SetRowText(StatusRow row, const QString& text)
{
    Touch(row);
    Row& r = rows_[static_cast<int>(row)];
    r.text = text;
    // The row goes on: it is printed again when it ends again.
    r.printed = r.end != End::None && r.printed ? false : r.printed;
}

void ConsoleRows::MarkRow(StatusRow row, bool ok)
{
    Touch(row);
    Row& r = rows_[static_cast<int>(row)];
    r.end = ok ? End::Ok : End::Failed;
    r.printed = false;
}

void ConsoleRows::ShowRowIcon(StatusRow row, bool ok)
{
    MarkRow(row, ok);
}

void ConsoleRows::HideRow(StatusRow row)
{
    Touch(row);
    rows_[static_cast<int>(row)].end = End::Hidden;
}

void ConsoleRows::StartRebootWait()
{
    SetRowText(StatusRow::Reboot, QStringLiteral("Перезагружается"));
    rebootWaitStarted = true;
}

QString ConsoleRows::State(StatusRow row) const
{
    const Row& r = rows_[static_cast<int>(row)];
    switch (r.end) {
    case End::Ok:
        return QStringLiteral("ok");
    case End::Failed:
        return QStringLiteral("failed");
    case End::Hidden:
        return QStringLiteral("hidden");
    case End::None:
        break;
    }
    return r.text;
}

QString ConsoleRows::Shown(StatusRow row) const
{
    switch (rows_[static_cast<int>(row)].end) {
    case End::Ok:
        return QStringLiteral("готово");
    case End::Failed:
        return QStringLiteral("не удалось");
    case End::Hidden:
        return QStringLiteral("скрыто");
    case End::None:
        break;
    }
    return rows_[static_cast<int>(row)].text;
}

QJsonObject ConsoleRows::Json() const
{
    QJsonObject rows;
    for (int i = 0; i < StatusRowCount; ++i)
        rows.insert(StatusRowKey(static_cast<StatusRow>(i)), State(static_cast<StatusRow>(i)));
    return rows;
}
