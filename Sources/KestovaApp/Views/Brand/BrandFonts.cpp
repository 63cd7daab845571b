#include "Views/Brand/BrandFonts.h"

#include "Views/Brand/FontSystem.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "kestova.fonts")

namespace {

// Each brand family, then the free design that stands in for it.
struct SerifFaces
{
    QLatin1String regular;
    QLatin1String italic;
};
const SerifFaces serifFaces[] = {
    {QLatin1String("InstrumentSerif-Regular"), QLatin1String("InstrumentSerif-Italic")},
    {QLatin1String("NotoSerifDisplay-Regular"), QLatin1String("NotoSerifDisplay-Italic")},
};
struct SansFaces
{
    QLatin1String regular;
    QLatin1String family;
};
const SansFaces sansFaces[] = {
    {QLatin1String("InterTight-Regular"), QLatin1String("Inter Tight")},
    {QLatin1String("Inter-Regular"), QLatin1String("Inter")},
};

// Both faces must resolve: a serif with only its roman face would set the
// accents of a title in a slanted roman.
QString resolveSerif(const FontSystem &fonts)
{
    for (const SerifFaces &faces : serifFaces) {
        const QString family = fonts.familyOfPostScriptName(faces.regular);
        if (!family.isEmpty() && !fonts.familyOfPostScriptName(faces.italic).isEmpty())
            return family;
    }
    return {};
}

QString resolveSans(const FontSystem &fonts)
{
    for (const SansFaces &faces : sansFaces) {
        if (!fonts.familyOfPostScriptName(faces.regular).isEmpty() || fonts.hasFamily(faces.family))
            return faces.family;
    }
    return {};
}

BrandFonts::Registration &processRegistration()
{
    static BrandFonts::Registration registration;
    return registration;
}

} // namespace

void BrandFonts::Registration::run(const QString &folder, FontSystem &fonts)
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
        // Qt's registration carries no error code.
        if (!fonts.addFont(entry.filePath()))
            qCInfo(lcFonts).noquote()
                << QStringLiteral("BrandFonts: couldn't register %1 (error -1)").arg(entry.fileName());
    }
    serifFamily = resolveSerif(fonts);
    sansFamily = resolveSans(fonts);
    if (serifFamily.isEmpty() || sansFamily.isEmpty())
        qCInfo(lcFonts).noquote() << QStringLiteral("BrandFonts: fallback in use (serif: %1, sans: %2)")
                                         .arg(QLatin1String(serifFamily.isEmpty() ? "false" : "true"),
                                              QLatin1String(sansFamily.isEmpty() ? "false" : "true"));
}

BrandFonts::BrandFonts(QObject *parent) : QObject(parent) {}

BrandFonts *BrandFonts::create(QQmlEngine *, QJSEngine *)
{
    return new BrandFonts; // owned by the engine
}

void BrandFonts::registerFonts(const QString &folder)
{
    processRegistration().run(folder, FontSystem::platform());
}

const BrandFonts::Registration &BrandFonts::registration()
{
    return processRegistration();
}

bool BrandFonts::sansAvailable()
{
    return !registration().sansFamily.isEmpty();
}

QString BrandFonts::sansFamily() const
{
    return sansAvailable() ? registration().sansFamily : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool BrandFonts::serifAvailable()
{
    return !registration().serifFamily.isEmpty();
}

QString BrandFonts::serifFamily() const
{
    if (serifAvailable())
        return registration().serifFamily;
    // The system's serif design: the family fontconfig gives for "serif".
    QFont serif(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    return QFontInfo(serif).family();
}
