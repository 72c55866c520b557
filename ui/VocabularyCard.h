#pragma once

#include "vocabulary/VocabularyEntry.h"

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

// The dictionary's card of one entry: the expression and its translation,
// the sentence it came from, its meaning, its examples and the date it was
// saved, with copying, explaining and removing.
class VocabularyCard : public QScrollArea {
    Q_OBJECT

public:
    explicit VocabularyCard(QWidget *parent = nullptr);

    void render(const VocabularyEntry &entry);
    const VocabularyEntry &entry() const { return m_entry; }

signals:
    void openRequested(const VocabularyEntry &entry);
    void removeRequested(const VocabularyEntry &entry);

private:
    QWidget *section(const QString &title, QWidget *content);
    void copyTranslation();

    VocabularyEntry m_entry;
    QLabel *m_source;
    QLabel *m_translation;
    QLabel *m_context;
    QWidget *m_contextSection;
    QLabel *m_meaning;
    QWidget *m_meaningSection;
    QVBoxLayout *m_examples;
    QWidget *m_examplesSection;
    QLabel *m_date;
};
