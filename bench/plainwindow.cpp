// A plain Qt window and nothing else: what start-up to a mapped window costs with Qt
// alone, beside which the program's own start-up is printed.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
