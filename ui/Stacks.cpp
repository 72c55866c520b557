/*
 * Builds the box layouts that the windows are made of and the hairline divider between rows; both
 * layout directions come from one template that sets the spacing and the margins.
 */
#include "ui/Stacks.h"

#include "ui/Tone.h"

#include <QFrame>

namespace {

template <typename Layout>
Layout *stack(QWidget *owner, int spacing, QMargins inset)
{
    // With an owner the layout is installed on that widget at once; without one it stays
    // unparented until it is added to another layout.
    auto *layout = owner ? new Layout(owner) : new Layout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(inset);
    return layout;
}

} // namespace

QVBoxLayout *verticalStack(QWidget *owner, int spacing, QMargins inset)
{
    return stack<QVBoxLayout>(owner, spacing, inset);
}

QHBoxLayout *horizontalStack(QWidget *owner, int spacing, QMargins inset)
{
    return stack<QHBoxLayout>(owner, spacing, inset);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // One pixel tall and toned quaternary, so applyTones recolours it with the other texts.
    line->setFixedHeight(1);
    setTone(line, Tone::quaternary);
    return line;
}
