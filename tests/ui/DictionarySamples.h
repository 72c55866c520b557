/*
 * Builds five vocabulary entries in memory, returned newest first, for the dictionary tests to
 * save into a store. entry() fills the fields every entry has; entries() adds context, meaning or
 * examples to some of them, so that each search case has one entry to find.
 */
#pragma once

#include "vocabulary/VocabularyEntry.h"

#include <QDateTime>
#include <QList>

// A few saved expressions, each with what one search case needs: accents,
// the letter ё, a text only in the meaning, only in the context, or only in
// an example sentence.
namespace DictionarySamples {

// Each call makes a new random id, so two calls never give the same entry. The source language is
// English and the target Russian.
inline VocabularyEntry entry(const char *source, const char *translation, const char *created)
{
    VocabularyEntry entry;
    entry.id = QUuid::createUuid();
    entry.source = QString::fromUtf8(source);
    entry.translation = QString::fromUtf8(translation);
    entry.sourceLanguage = QStringLiteral("en");
    entry.targetLanguage = AppLanguage::russian;
    // An ISO-8601 UTC string; one that does not parse leaves an invalid QDateTime.
    entry.createdAt = QDateTime::fromString(QString::fromLatin1(created), Qt::ISODate);
    // A fresh entry counts as never edited.
    entry.updatedAt = entry.createdAt;
    return entry;
}

// Newest first, as the store keeps them.
inline QList<VocabularyEntry> entries()
{
    // The only entry with a context, a meaning and several examples at once.
    VocabularyEntry takeOff = entry("take off", "взлететь; стремительно пойти в гору", "2026-12-14T09:30:00Z");
    takeOff.context = QStringLiteral("Her career really took off after the first novel.");
    takeOff.meaning = QStringLiteral("Здесь — внезапно начать быстро развиваться и добиваться успеха, как самолёт "
                                     "отрывается от земли.");
    takeOff.examples = {
        {QStringLiteral("Sales took off in the spring."), QStringLiteral("Весной продажи резко пошли вверх.")},
        {QStringLiteral("The plane took off on time."), QStringLiteral("Самолёт взлетел вовремя.")},
        {QStringLiteral("His idea never really took off."), QStringLiteral("Его идея так и не прижилась.")},
    };

    // The accented é lets a search with or without the accent be tested.
    VocabularyEntry cafe = entry("café society", "светское общество", "2026-12-10T18:05:00Z");
    cafe.context = QStringLiteral("She moved easily in café society.");

    // Its translation holds the letter ё.
    VocabularyEntry hedgehog = entry("hedgehog", "ёжик", "2026-11-28T12:00:00Z");

    // Has a meaning but no context and no examples.
    VocabularyEntry serendipity = entry("serendipity", "счастливая случайность", "2026-11-02T08:15:00Z");
    serendipity.meaning = QStringLiteral("Находка того, что не искал, но что оказалось ценным.");

    // Has a context and a single example.
    VocabularyEntry giveUp = entry("give up", "сдаваться", "2026-10-20T21:40:00Z");
    giveUp.context = QStringLiteral("I won't give up now.");
    giveUp.examples = {{QStringLiteral("She never gives up easily."), QStringLiteral("Она легко не сдаётся.")}};

    // The creation times descend through this list.
    return {takeOff, cafe, hedgehog, serendipity, giveUp};
}

} // namespace DictionarySamples
