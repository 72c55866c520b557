#pragma once

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The interface fonts the previews draw with: the tests' own font and the
// fonts desktops ship as theirs, which run wider and taller.
inline const QStringList &previewFonts()
{
    static const QStringList fonts = {QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"),
                                      QStringLiteral("Noto Sans"), QStringLiteral("Cantarell")};
    return fonts;
}

// "dejavu-sans", for file names.
inline QString fontTag(const QString &family)
{
    return family.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// "" at 100 %, "-125" at 125 %: the scale this process draws at
// (QT_SCALE_FACTOR), for file names.
inline QString scaleTag()
{
    const int percent = qRound(qApp->devicePixelRatio() * 100);
    return percent == 100 ? QString() : QStringLiteral("-%1").arg(percent);
}

// The application's font for as long as it lives; windows made meanwhile
// take it.
class InterfaceFont {
public:
    explicit InterfaceFont(const QString &family) : m_previous(QApplication::font())
    {
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString() << " is not installed";
        QApplication::setFont(QFont(family));
    }
    ~InterfaceFont() { QApplication::setFont(m_previous); }
    InterfaceFont(const InterfaceFont &) = delete;
    InterfaceFont &operator=(const InterfaceFont &) = delete;

private:
    QFont m_previous;
};
