#pragma once

#include <QDialog>

struct FirmwareCatalogue;
class QLabel;

// "О программе": program version and the firmware the program carries.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    TAboutBox(const FirmwareCatalogue& catalogue, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* ProgramIcon;
    QLabel* Label2;
    QLabel* Label3;
};
