#include "app/logging.h"
#include "app/settings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zarvi"));
    Logging::install();

    const Settings::Result loaded = Settings::load(app.arguments().mid(1), QProcessEnvironment::systemEnvironment());
    QTextStream err(stderr);
    if (!loaded.ok()) {
        err << "zarvi: " << loaded.error << Qt::endl;
        return 2;
    }
    Settings::setCurrent(loaded.settings);
    err << "zarvi: the operator's screens are not built yet; settings are valid (server "
        << loaded.settings.serverUrl << ")." << Qt::endl;
    return 0;
}
