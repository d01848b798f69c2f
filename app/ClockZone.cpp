/*
 * Chooses the zone the face shows and writes the date tip in it. The system's zone is resolved
 * first and stays in use unless a named one loads, so a bad name still leaves a zone to show.
 */
#include "ClockZone.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cstdio>
#include <cstdlib>

std::vector<std::string> ClockZone::Choose(const std::string& name) {
    const std::string folder = ZoneFolder(std::getenv("TZDIR"));
    SystemZone system = ResolveSystemZone(std::getenv("TZ"), folder);
    // The system's file stays listed beside a named zone's; the named file joins only once it has
    // loaded.
    std::vector<std::string> files{system.file};
    named_ = false;
    name_ = name;
    zone_ = std::move(system.zone);
    if (!name.empty()) {
        if (std::optional<TimeZone> named = LoadNamedZone(name, folder)) {
            zone_ = std::move(*named);
            named_ = true;
            files.push_back(folder + "/" + name);
        } else if (!unknownReported_) {
            unknownReported_ = true;
            std::fprintf(stderr, "velmorin: unknown time zone \"%s\": the clock shows the system's\n",
                         name.c_str());
        }
    }
    return files;
}

QString ClockZone::DateTipText(std::chrono::system_clock::time_point moment) const {
    const LocalDateTime t = zone_.ToLocal(moment);
    const QLocale locale;
    // The locale's long time, with this zone's abbreviation where it puts
    // one (Qt would give the system's): its unquoted "t"s become a literal.
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    // A quote inside the abbreviation would end the literal early, so quotes are removed.
    const QString abbreviation = "'" + QString::fromStdString(t.abbreviation).remove('\'') + "'";
    QString timeFormat;
    bool quoted = false;
    for (qsizetype i = 0; i < longTime.size(); ++i) {
        // With CET, "HH:mm:ss tttt" becomes "HH:mm:ss 'CET'": the first t of a run is replaced,
        // the others dropped. A doubled quote flips the state twice and so leaves it unchanged.
        if (longTime[i] == '\'') quoted = !quoted;
        if (quoted || longTime[i] != 't') {
            timeFormat += longTime[i];
        } else if (i == 0 || longTime[i - 1] != 't') {
            timeFormat += abbreviation;
        }
    }
    QString text = locale.toString(QDate(t.year, t.month, t.day), QLocale::LongFormat) + "\n" +
                   locale.toString(QTime(t.hour, t.minute, t.second), timeFormat);
    if (named_) text += "\n" + QString::fromStdString(name_);
    return text;
}

