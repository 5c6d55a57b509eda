#include "core/app/WindowsVersion.h"

QString WindowsVersionWarning(const WindowsVersion& version)
{
    if (!version.known)
        return QStringLiteral("Невозможно определить версию Windows!\nНажмите \"Отмена\", чтобы выйти из программы, "
                              "или \"OK\" для продолжения...");
    if (version.major == 5 && version.minor == 1)
        return QString();
    if (version.major == 6 && (version.minor == 0 || version.minor == 1))
        return QString();
    return QStringLiteral("Ваша версия Windows не поддерживается программой!\nДля корректной работы программы "
                          "необходима версия Windows XP, Windows Vista или Windows 7.\nНажмите \"Отмена\", чтобы выйти "
                          "из программы, или \"OK\" для продолжения...");
}
