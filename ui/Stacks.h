#pragma once

#include <QHBoxLayout>
#include <QMargins>
#include <QVBoxLayout>

class QFrame;

// The windows are built of stacks: boxes in one direction with a fixed
// spacing between them and an inset around them (none unless given). A null
// owner makes a stack to nest in another one.
QVBoxLayout *verticalStack(QWidget *owner, int spacing, QMargins inset = {});
QHBoxLayout *horizontalStack(QWidget *owner, int spacing, QMargins inset = {});

// The hairline between two rows of a vertical stack.
QFrame *divider(QWidget *parent = nullptr);
