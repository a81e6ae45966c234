#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QLabel label("Dormavik is being built up.");
    label.setWindowTitle("Dormavik");
    label.resize(320, 80);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    return QApplication::exec();
}
