// The yardstick for the wizard's first window: a plain Qt main window of the wizard's size with what its
// start page shows in kind (a menu, a picture band, text, a combo box, line edits and two icon buttons),
// built the ordinary way with nothing cached. bench/first_window.sh starts it and the wizard in turns.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Reference window"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    window.setFont(font);
    window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"));
    window.menuBar()->addMenu(QStringLiteral("Справка"))->addAction(QStringLiteral("О программе"));

    auto* central = new QWidget(&window);
    auto* column = new QVBoxLayout(central);
    auto* band = new QLabel(central);
    band->setMinimumHeight(64);
    band->setStyleSheet(QStringLiteral("background: #1d5a9c;"));
    column->addWidget(band);
    auto* text = new QLabel(QStringLiteral("Вас приветствует программа быстрой настройки и обновления оптического "
                                           "терминала KMA/KMB"),
                            central);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    QFont bold = font;
    bold.setPixelSize(13);
    bold.setBold(true);
    text->setFont(bold);
    column->addWidget(text);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Выберите тип терминала:"), central), 0, 0);
    auto* combo = new QComboBox(central);
    combo->addItems({QStringLiteral("KMA-RG"), QStringLiteral("KMB-RG"), QStringLiteral("KMB-2")});
    form->addWidget(combo, 0, 1);
    const char* captions[] = {"IP-адрес терминала:", "Маска сети:", "Сетевой карте будет назначен IP-адрес:"};
    for (int row = 0; row < 3; ++row) {
        form->addWidget(new QLabel(QString::fromUtf8(captions[row]), central), row + 1, 0);
        form->addWidget(new QLineEdit(QStringLiteral("192.168.0.%1").arg(row + 1), central), row + 1, 1);
    }
    column->addLayout(form);
    auto* buttons = new QHBoxLayout;
    for (const auto icon : {QStyle::SP_ArrowBack, QStyle::SP_ArrowForward}) {
        auto* button = new QPushButton(central);
        button->setIcon(window.style()->standardIcon(icon));
        button->setIconSize(QSize(28, 28));
        button->setFixedSize(32, 32);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    window.setCentralWidget(central);
    window.setFixedSize(602, 319);
    window.show();
    return app.exec();
}
