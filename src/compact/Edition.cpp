/*
 * Keeps the running edition in one function-local static and answers every edition question by
 * reading it afresh, so after setEdition each later call reflects the new choice. Compact sizes
 * and fonts come from one shared Look built on first use. Full-edition sizes are literals here or,
 * for large buttons, the size the caller passes in.
 */
#include "compact/Edition.h"

#include "compact/ProgramVersions.h"

namespace compact {
namespace {

Edition& current()
{
    // Built on the first call and Full until setEdition changes it; every getter in this file goes
    // through this reference.
    static Edition value = Edition::Full;
    return value;
}

} // namespace

void setEdition(Edition edition)
{
    current() = edition;
}

Edition edition()
{
    return current();
}

bool isCompact()
{
    return current() == Edition::Compact;
}

QString programName()
{
    return isCompact() ? QStringLiteral("Tessivar Compact") : QStringLiteral("Tessivar");
}

QString programVersion()
{
    // The two version macros come from ProgramVersions.h and are read as Latin-1.
    return QString::fromLatin1(isCompact() ? TESSIVAR_COMPACT_VERSION : TESSIVAR_FULL_VERSION);
}

QString versionLine()
{
    return programName() + QLatin1Char(' ') + programVersion();
}

bool hasSearchWindows()
{
    return !isCompact();
}

bool previewsFixedHistoryLayout()
{
    return isCompact();
}

bool offersCheckOutManagement()
{
    return !isCompact();
}

const Look& compactLook()
{
    // Values follow the field order of Look: band 45, button 75 x 25, large button 185 x 71,
    // 8-point text, 22-point title, 10-point splash, then the main window, administration menu,
    // user list and user edit sizes.
    static const Look look{45,
                           QSize(75, 25),
                           QSize(185, 71),
                           QStringLiteral("Liberation Sans"),
                           8,
                           QStringLiteral("Liberation Sans"), // Arial's metric twin
                           22,
                           10,
                           QSize(445, 229),
                           QSize(523, 227),
                           QSize(696, 459),
                           QSize(259, 286)};
    return look;
}

QSize mainWindowSize()
{
    return isCompact() ? compactLook().mainWindow : QSize(496, 301);
}

QSize administrationMenuSize()
{
    return isCompact() ? compactLook().administrationMenu : QSize(577, 304);
}

QSize userListSize()
{
    return isCompact() ? compactLook().userList : QSize(776, 560);
}

QSize userEditSize()
{
    return isCompact() ? compactLook().userEdit : QSize(322, 351);
}

// The compact edition ignores the caller's size and always gives the shared 185 x 71.
QSize largeButtonSize(QSize fullSize)
{
    return isCompact() ? compactLook().largeButtonSize : fullSize;
}

bool plainLoginWindows()
{
    return isCompact();
}

bool keepsCategoryWidth()
{
    return !isCompact();
}

bool hasExportReportOption()
{
    return !isCompact();
}

int containerLevel()
{
    // Passed as a zlib compression level: 1 favours speed, 9 favours size.
    return isCompact() ? 1 : 9;
}

bool sortsCategories()
{
    return !isCompact();
}

bool compactDocumentWindow()
{
    return isCompact();
}

bool compactAdminLists()
{
    return isCompact();
}

bool showsHighestLevelLabel()
{
    return !isCompact();
}

bool selectAllTogglesWhenEmpty()
{
    return isCompact();
}

} // namespace compact
