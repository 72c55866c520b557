#pragma once

#include <QWidget>

class QLabel;

// What the dictionary's right pane shows without a selected entry: an
// introduction while the dictionary is empty, "nothing found" otherwise.
class VocabularyPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit VocabularyPlaceholder(QWidget *parent = nullptr);

    void render(bool dictionaryEmpty);

private:
    QLabel *m_title;
    QLabel *m_explanation;
    QLabel *m_storageNote;
};
