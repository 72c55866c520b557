#include "VocabularyPlaceholder.h"

#include "ui/Branding.h"
#include "ui/Tone.h"
#include "ui/UiFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
    m_title->setFont(uiFont(21, QFont::DemiBold, FontDesign::rounded));
    m_title->setAlignment(Qt::AlignCenter);
    setTone(m_title, Tone::primary);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_explanation = new QLabel(this);
    m_explanation->setFont(uiFont(13));
    m_explanation->setAlignment(Qt::AlignCenter);
    m_explanation->setWordWrap(true);
    m_explanation->setMaximumWidth(280);
    setTone(m_explanation, Tone::secondary);
    // Centred between stretches rather than by alignment, so the layout still
    // gives the wrapped lines the height they need.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(m_explanation, 100);
    centred->addStretch(1);
    layout->addLayout(centred);

    m_storageNote = new QLabel(QStringLiteral("Словарь хранится только на этом компьютере."), this);
    m_storageNote->setFont(uiFont(11));
    m_storageNote->setAlignment(Qt::AlignCenter);
    setTone(m_storageNote, Tone::tertiary);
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
