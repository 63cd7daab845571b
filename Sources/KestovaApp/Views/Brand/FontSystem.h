#pragma once

#include <QString>

// The fonts the program can use, as the brand's font rule asks about them:
// the seam between that rule and the platform's font manager, so that tests
// can say which faces a machine has.
class FontSystem
{
public:
    virtual ~FontSystem() = default;

    // Makes the font file usable by this process alone; false when it
    // cannot be registered.
    virtual bool addFont(const QString &path) = 0;
    // The family of the face with this PostScript name, fonts of this
    // process included; empty when there is none.
    virtual QString familyOfPostScriptName(const QString &name) const = 0;
    virtual bool hasFamily(const QString &family) const = 0;

    // Qt's font database, with fontconfig for PostScript names (Qt does not
    // match fonts by them).
    static FontSystem &platform();
};
