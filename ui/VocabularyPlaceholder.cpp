#include "VocabularyPlaceholder.h"

#include "ui/Branding.h"
#include "ui/ViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

using ViewStyle::Tone;

VocabularyPlaceholder::VocabularyPlaceholder(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(13);
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setFixedSize(70, 70);
    icon->setPixmap(Branding::icon().pixmap(QSize(70, 70), devicePixelRatioF()));
    icon->setAccessibleName(QStringLiteral("Персонаж Velmora"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    m_title = new QLabel(this);
    m_title->setFont(ViewStyle::font(21, QFont::DemiBold, ViewStyle::Design::rounded));
    m_title->setAlignment(Qt::AlignCenter);
    ViewStyle::setTone(m_title, Tone::primary);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_explanation = new QLabel(this);
    m_explanation->setFont(ViewStyle::font(13));
    m_explanation->setAlignment(Qt::AlignCenter);
    m_explanation->setWordWrap(true);
    m_explanation->setMaximumWidth(280);
    ViewStyle::setTone(m_explanation, Tone::secondary);
    layout->addWidget(m_explanation, 0, Qt::AlignHCenter);

    m_storageNote = new QLabel(QStringLiteral("Словарь хранится только на этом компьютере."), this);
    m_storageNote->setFont(ViewStyle::font(11));
    m_storageNote->setAlignment(Qt::AlignCenter);
    ViewStyle::setTone(m_storageNote, Tone::tertiary);
    layout->addWidget(m_storageNote, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void VocabularyPlaceholder::render(bool dictionaryEmpty)
{
    m_title->setText(dictionaryEmpty ? QStringLiteral("Твои слова и фразы") : QStringLiteral("Ничего не найдено"));
    m_explanation->setText(dictionaryEmpty ? QStringLiteral("Сохрани полезное выражение закладкой в окне перевода. "
                                                            "Оно останется здесь вместе с контекстом.")
                                           : QStringLiteral("Попробуй другое слово или перевод."));
    m_storageNote->setVisible(dictionaryEmpty);
}
