#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "zarvi-sandbox: not complete yet: the realtime server is being built; "
                           "no REST endpoint answers yet."
                        << Qt::endl;
    return 1;
}
