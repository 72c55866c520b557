#pragma once

#include <QString>

#include <exception>
#include <string>

// The user-visible error: each kind has a fixed Russian message, `engine`
// carries its own.
class VelmoraError : public std::exception {
public:
    enum class Kind {
        engine,
        accessibility,
        noSelection,
        secureField,
        tooLong,
        invalidResponse,
        examplesUnavailable,
        meaningUnavailable,
        proofreadingUnavailable,
        changedSelection,
        notEditable,
    };

    static VelmoraError engine(const QString &message) { return VelmoraError(Kind::engine, message); }
    static VelmoraError accessibility() { return VelmoraError(Kind::accessibility); }
    static VelmoraError noSelection() { return VelmoraError(Kind::noSelection); }
    static VelmoraError secureField() { return VelmoraError(Kind::secureField); }
    static VelmoraError tooLong() { return VelmoraError(Kind::tooLong); }
    static VelmoraError invalidResponse() { return VelmoraError(Kind::invalidResponse); }
    static VelmoraError examplesUnavailable() { return VelmoraError(Kind::examplesUnavailable); }
    static VelmoraError meaningUnavailable() { return VelmoraError(Kind::meaningUnavailable); }
    static VelmoraError proofreadingUnavailable() { return VelmoraError(Kind::proofreadingUnavailable); }
    static VelmoraError changedSelection() { return VelmoraError(Kind::changedSelection); }
    static VelmoraError notEditable() { return VelmoraError(Kind::notEditable); }

    Kind kind() const { return m_kind; }

    // The Russian user message.
    QString description() const;
    // The case name; `engine("…")` with the message quoted and escaped.
    QString defaultText() const;
    const char *what() const noexcept override { return m_utf8.c_str(); }

    // A VelmoraError's own message, otherwise the message of `otherwise`: a
    // section's failure reads as that section's error unless Velmora knows better.
    static QString describe(const std::exception_ptr &error, const VelmoraError &otherwise);

    friend bool operator==(const VelmoraError &a, const VelmoraError &b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    explicit VelmoraError(Kind kind, const QString &message = {});

    Kind m_kind;
    QString m_message;
    std::string m_utf8;
};

// The description of any error: a VelmoraError's message, otherwise the
// exception's own text.
QString describeError(const std::exception_ptr &error);
// The default textual form of any error: a VelmoraError's case form,
// otherwise the exception's own text.
QString defaultTextOfError(const std::exception_ptr &error);
