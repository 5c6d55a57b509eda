#pragma once

#include <QProcessEnvironment>
#include <QString>

// The maker's web site that the start page, the About box and the farewell page link to: a setting
// with a built-in default, overridable by KM_MAKER_SITE.
QString MakerSiteSetting(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
