#pragma once

#include <QJsonObject>
#include <QStringList>

// What `kmctl identify` prints for a person: the terminal, its firmware and the update verdict, and the pages
// its web account may configure, in Russian sentences. Built from the facts the JSON carries; internals
// (numbers, flags, probe classes) stay in the JSON.
namespace IdentifyLines {

QStringList Lines(const QJsonObject& facts);
// The configuration page's name as the list says it ("доступ в интернет (PPPoE)"); empty for another page.
QString PageName(int page);

} // namespace IdentifyLines
