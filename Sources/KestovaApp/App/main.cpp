#include "App/Entry.h"

#include <QtQml/QQmlExtensionPlugin>

// The views' module is linked in statically.
Q_IMPORT_QML_PLUGIN(KestovaPlugin)

int main(int argc, char *argv[])
{
    return Entry::main(argc, argv);
}
