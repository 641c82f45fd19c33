/*
 * Translates control text into simulator actions: the parse functions turn words into enumerators
 * or a Fault and return nullopt for text they do not know. apply_control_line() takes the first
 * word as the control, hands the rest to a parser or table where one is needed, and calls the
 * simulator only when that succeeds. Its reply is "ok", the instrument time, or a text that begins
 * with "error: ", in which case nothing was changed.
 */
#include "SimulatorControl.h"

#include "TavrelCommon/TextForm.h"

#include <QMap>

namespace sim {

std::optional<Fault> parse_fault(const QString& text) {
    static const QMap<QString, FaultKind> KINDS = {
        {"no-response", FaultKind::NoResponse},
        {"invalid", FaultKind::InvalidCommand},
        {"unreadable", FaultKind::Unreadable},
        {"partial", FaultKind::Partial},
        {"silent", FaultKind::Silent},
        {"late", FaultKind::Late},
        {"hangup", FaultKind::Hangup},
        {"split", FaultKind::Split},
        {"invalid-mixed-case", FaultKind::MixedCaseInvalid},
        {"extra-bracket", FaultKind::ExtraBracket},
        {"empty", FaultKind::Empty},
        {"overlong", FaultKind::Overlong},
        {"bad-value", FaultKind::BadValue},
        {"foreign-prefix", FaultKind::ForeignPrefix},
        {"endless-move", FaultKind::EndlessMove},
    };
    // The form is kind, match and count with colons between them, the last two optional: "late:MC2
    // :2" gives the match "MC2 " and the count 2. A match cannot hold a colon itself, as it would
    // be cut there.
    const QStringList parts = text.split(':');
    if (parts.size() > 3 || !KINDS.contains(parts[0]))
        return std::nullopt;
    Fault fault;
    fault.kind = KINDS.value(parts[0]);
    if (fault.kind == FaultKind::Hangup)
        fault.delay = std::chrono::seconds(3);
    if (parts.size() > 1)
        fault.match = parts[1].toUtf8();
    if (parts.size() > 2) {
        bool ok = false;
        fault.count = parts[2].toInt(&ok);
        // Zero, a negative number or text that is no number rejects the whole fault. Without a
        // third part the count keeps the default of Fault.
        if (!ok || fault.count <= 0)
            return std::nullopt;
    }
    return fault;
}

std::optional<SampleKind> parse_sample(const QString& text) {
    if (text == "none")
        return SampleKind::None;
    if (text == "clear")
        return SampleKind::ClearCuvette;
    if (text == "dye")
        return SampleKind::Dye;
    if (text == "fading")
        return SampleKind::FadingDye;
    return std::nullopt;
}

std::optional<TimingMode> parse_timing(const QString& text) {
    if (text == "realistic")
        return TimingMode::Realistic;
    if (text == "none")
        return TimingMode::None;
    return std::nullopt;
}

QString apply_control_line(InstrumentSimulator& simulator, const QString& line) {
    const QString trimmed = line.trimmed();
    const QString word = trimmed.section(' ', 0, 0);
    // The fault's match may hold blanks ("MC2 "), so the rest of the line is taken whole.
    const QString rest = trimmed.section(' ', 1);
    if (word == "fault") {
        // Only the line end is cut here: a match may end in a blank ("MC2 ").
        QString text = line;
        while (text.endsWith('\n') || text.endsWith('\r'))
            text.chop(1);
        // Skips the five letters and one blank, searching for the word because the untrimmed line
        // may begin with blanks. A bare "fault" leaves an empty text, which parse_fault() refuses.
        const auto fault = parse_fault(text.mid(text.indexOf("fault") + 6));
        if (!fault)
            return "error: bad fault: " + rest;
        simulator.injectFault(*fault);
        return "ok";
    }
    if (word == "clear" && rest.isEmpty()) {
        simulator.clearFaults();
        return "ok";
    }
    static const QMap<QString, LinkDrop> DROPS = {{"silent", LinkDrop::Silent},
                                                  {"hangup", LinkDrop::Hangup},
                                                  {"stall", LinkDrop::Stall},
                                                  {"busy", LinkDrop::Busy}};
    // An unknown word, as in "drop fast", falls through to the last line and is answered as an
    // unknown control, whereas a bad sample or timing gets its own error.
    if (word == "drop" && DROPS.contains(rest)) {
        simulator.dropLink(DROPS.value(rest));
        return "ok";
    }
    if (word == "restore" && rest.isEmpty()) {
        simulator.restoreLink();
        return "ok";
    }
    if (word == "sample") {
        const auto sample = parse_sample(rest);
        if (!sample)
            return "error: unknown sample: " + rest;
        simulator.setSample(*sample);
        return "ok";
    }
    if (word == "timing") {
        const auto timing = parse_timing(rest);
        if (!timing)
            return "error: unknown timing: " + rest;
        simulator.setTimingMode(*timing);
        return "ok";
    }
    if (word == "time" && rest.isEmpty())
        return format_real(simulator.instrumentTime().count());
    return "error: unknown control: " + trimmed;
}

} // namespace sim
