/*
 * Keeps one table row per construction, holding the headings that name it, the instruction added
 * to the prompt and an optional regex the examples must match. fromHeading normalises a heading
 * and searches every row. instruction and accepts look up the row by the enum value.
 */
#include "GrammarConstruction.h"

#include <QRegularExpression>

namespace {

struct ConstructionRow {
    GrammarConstruction::Case value;
    QStringList headings;
    const char *instruction;
    const char *pattern; // null: no check
};

const std::vector<ConstructionRow> &rows()
{
    // Rows must stay in the order of the Case enum, because rowOf indexes the table by the enum's
    // integer value; a reordered row would hand out another construction's instruction and
    // pattern.
    static const std::vector<ConstructionRow> table = {
        {GrammarConstruction::passiveInfinitive,
         {QStringLiteral("passive infinitive"), QStringLiteral("the passive infinitive")},
         "Every sentence MUST contain the literal words 'to be' followed by a past participle. Example: The report "
         "needs to be checked. A sentence with only 'was checked' is NOT a passive infinitive.",
         "\\bto\\s+be\\s+\\w+"},
        {GrammarConstruction::passiveGerund,
         {QStringLiteral("passive -ing form"), QStringLiteral("passive ing form"), QStringLiteral("passive gerund")},
         "Every sentence MUST contain 'being' followed by a past participle, used as a gerund after a verb or "
         "preposition. Example: She dislikes being interrupted.",
         "\\bbeing\\s+\\w+"},
        {GrammarConstruction::causative,
         {QStringLiteral("have/get something done"), QStringLiteral("have something done"),
          QStringLiteral("get something done")},
         "Every sentence MUST use have/get + object + past participle: another person does the work for the "
         "subject. Example: I had my hair cut.",
         nullptr},
    };
    return table;
}

const ConstructionRow &rowOf(GrammarConstruction::Case value) { return rows()[static_cast<size_t>(value)]; }

QString strippedHeading(const QString &heading)
{
    QString text = heading.toLower().trimmed();
    const auto isStripped = [](QChar c) { return c == QLatin1Char(':') || c == QLatin1Char('.'); };
    qsizetype begin = 0, end = text.size();
    // Only leading and trailing ':' and '.' are removed and inner ones stay, so "passive gerund."
    // matches but "passive. gerund" does not.
    while (begin < end && isStripped(text[begin]))
        ++begin;
    while (end > begin && isStripped(text[end - 1]))
        --end;
    // Trimmed once more so "passive infinitive :" reads like "passive infinitive:".
    return text.mid(begin, end - begin).trimmed();
}

} // namespace

std::optional<GrammarConstruction> GrammarConstruction::fromHeading(const QString &heading)
{
    const QString key = strippedHeading(heading);
    for (const ConstructionRow &row : rows()) {
        // Matching is exact list membership after normalisation: "Passive Gerund:" becomes
        // "passive gerund" and matches, while "passive gerunds" matches no row.
        if (row.headings.contains(key))
            return GrammarConstruction(row.value);
    }
    return std::nullopt;
}

QString GrammarConstruction::instruction() const { return QString::fromUtf8(rowOf(m_case).instruction); }

bool GrammarConstruction::accepts(const QStringList &sentences) const
{
    const char *pattern = rowOf(m_case).pattern;
    // The causative row has a null pattern, so any set of sentences passes for it.
    if (!pattern)
        return true;
    // Unicode-aware \b and \w, as word boundaries in any script expect.
    const QRegularExpression expression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption |
                                                                          QRegularExpression::UseUnicodePropertiesOption);
    // The first sentence without a match rejects the whole set; for example, "The report was
    // checked." fails the passive-infinitive pattern because it lacks "to be".
    for (const QString &sentence : sentences) {
        if (!expression.match(sentence).hasMatch())
            return false;
    }
    return true;
}
