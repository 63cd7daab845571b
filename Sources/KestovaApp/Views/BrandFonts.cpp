#include "Views/BrandFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "kestova.fonts")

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
    // Set first, so that a failed attempt is not repeated.
    if (registered)
        return;
    registered = true;

    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable()) {
        qCInfo(lcFonts).noquote() << "BrandFonts: no fonts folder in the resource bundle; using system fonts";
        return;
    }
    // TrueType files only, whatever the case of the extension.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (entry.suffix().toLower() != QLatin1String("ttf"))
            continue;
        if (QFontDatabase::addApplicationFont(entry.filePath()) < 0)
            qCInfo(lcFonts).noquote()
                << QStringLiteral("BrandFonts: couldn't register %1 (error -1)").arg(entry.fileName());
    }
    if (!serifAvailable() || !sansAvailable())
        qCInfo(lcFonts).noquote() << QStringLiteral("BrandFonts: fallback in use (serif: %1, sans: %2)")
                                         .arg(QLatin1String(serifAvailable() ? "true" : "false"),
                                              QLatin1String(sansAvailable() ? "true" : "false"));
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
