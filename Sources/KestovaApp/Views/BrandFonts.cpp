#include "Views/BrandFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>

namespace {

const QString brandSans = QStringLiteral("Inter Tight");
const QString brandSerif = QStringLiteral("Instrument Serif");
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

bool BrandFonts::serifAvailable()
{
    return registered && QFontDatabase::families().contains(brandSerif);
}

QString BrandFonts::serifFamily() const
{
    if (serifAvailable())
        return brandSerif;
    // The system's serif design: the family fontconfig gives for "serif".
    QFont serif(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    return QFontInfo(serif).family();
}
