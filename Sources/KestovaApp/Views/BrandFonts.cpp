#include "Views/BrandFonts.h"

#include <QDir>
#include <QFontDatabase>

namespace {

const QString brandSans = QStringLiteral("Inter Tight");
bool registered = false;

} // namespace

BrandFonts::BrandFonts(QObject *parent) : QObject(parent) {}

BrandFonts *BrandFonts::create(QQmlEngine *, QJSEngine *)
{
    return new BrandFonts; // owned by the engine
}

void BrandFonts::registerFonts(const QString &folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    for (const QString &file : files)
        QFontDatabase::addApplicationFont(QDir(folder).filePath(file));
    registered = true;
}

bool BrandFonts::sansAvailable()
{
    return registered && QFontDatabase::families().contains(brandSans);
}

QString BrandFonts::sansFamily() const
{
    return sansAvailable() ? brandSans : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString BrandFonts::serifFamily() const
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}
