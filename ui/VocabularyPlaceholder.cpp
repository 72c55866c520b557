/*
 * Builds a centred column of the application icon, a title, a wrapped explanation and a storage
 * note, with stretches above and below. render fills the same widgets for one of two states: an
 * empty dictionary, or a search that matched nothing. The storage note shows only for the empty
 * dictionary.
 */
#include "VocabularyPlaceholder.h"

#include "ui/Branding.h"
#include "ui/Stacks.h"
#include "ui/TextLabel.h"
#include "ui/UiFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

VocabularyPlaceholder::VocabularyPlaceholder(QWidget *parent) : QWidget(parent)
{
    auto *layout = verticalStack(this, 13, {30, 30, 30, 30});
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setFixedSize(70, 70);
    // The pixmap is taken at the widget's device pixel ratio, so the 70-pixel icon is rendered at
    // the screen's resolution.
    icon->setPixmap(Branding::icon().pixmap(QSize(70, 70), devicePixelRatioF()));
    icon->setAccessibleName(QStringLiteral("Персонаж Velmora"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    m_title = textLabel({}, uiFont(21, QFont::DemiBold, FontDesign::rounded), Tone::primary, Lines::one, this);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_explanation = textLabel({}, uiFont(13), Tone::secondary, Lines::wrapped, this);
    m_explanation->setAlignment(Qt::AlignCenter);
    // Caps the wrapped text at 280 pixels. The stretch factor of 100 against 1 on each side lets
    // the label take almost all the spare width up to that cap.
    m_explanation->setMaximumWidth(280);
    // Centred between stretches rather than by alignment, so the layout still
    // gives the wrapped lines the height they need.
    auto *centred = horizontalStack(nullptr, 6);
    centred->addStretch(1);
    centred->addWidget(m_explanation, 100);
    centred->addStretch(1);
    layout->addLayout(centred);

    m_storageNote = textLabel(QStringLiteral("Словарь хранится только на этом компьютере."), uiFont(11), Tone::tertiary,
                              Lines::one, this);
    layout->addWidget(m_storageNote, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void VocabularyPlaceholder::render(bool dictionaryEmpty)
{
    // One flag drives the title, the explanation and the note's visibility together, so the three
    // always describe the same state.
    m_title->setText(dictionaryEmpty ? QStringLiteral("Твои слова и фразы") : QStringLiteral("Ничего не найдено"));
    m_explanation->setText(dictionaryEmpty ? QStringLiteral("Сохрани полезное выражение закладкой в окне перевода. "
                                                            "Оно останется здесь вместе с контекстом.")
                                           : QStringLiteral("Попробуй другое слово или перевод."));
    m_storageNote->setVisible(dictionaryEmpty);
}
