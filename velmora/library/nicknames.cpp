/*
 * Turns a fixed table of shorthand and expansion pairs into one hash that the whole process
 * shares. The pairs are plain character literals, and the first call to the accessor converts them
 * to Qt strings; later calls hand back the same hash. Nothing changes the hash after it is built,
 * so callers share it by const reference. A new shorthand needs only a new table row, since the
 * hash is filled by looping over the table.
 */
#include "velmora/library/nicknames.h"

namespace velmora::library {

namespace {

// Two pointers to string literals, which live for the whole run, so nothing here owns or frees
// memory. Plain pointers also let TABLE be a compile-time constant.
struct Row {
    // Must already be in folded form, because a hash lookup compares exactly: "RHCP" would not
    // find the row "rhcp".
    const char* key;
    const char* value;
};

// Each value keeps the distinctive words of the act's name: joining words ("of", "the", "and",
// "for"), leading number words and some trailing words are left out, and a possessive loses its
// ending. Several keys may share a value.
constexpr Row TABLE[] = {
    // Bands by initials, run-together spellings and nicknames
    {"rhcp", "red hot chili peppers"},
    {"gnr", "guns roses"},
    {"gnfnr", "guns roses"},
    {"gunsnroses", "guns roses"},
    {"soad", "system down"},
    {"sotd", "system down"},
    {"ratm", "rage against machine"},
    {"stp", "stone temple pilots"},
    {"aic", "alice chains"},
    {"qotsa", "queens stone age"},
    {"nin", "nine inch nails"},
    {"a7x", "avenged sevenfold"},
    {"bfmv", "bullet valentine"},
    {"ktse", "killswitch engage"},
    {"bmth", "bring horizon"},
    {"ffdp", "finger death punch"},
    {"5fdp", "finger death punch"},
    {"tdg", "days grace"},
    {"3dd", "doors down"},
    {"3eb", "eye blind"},
    {"mcr", "chemical romance"},
    {"fob", "fall out boy"},
    {"patd", "panic disco"},
    {"tbs", "taking back sunday"},
    {"ptv", "pierce veil"},
    {"sws", "sleeping sirens"},
    {"blg", "boys like girls"},
    {"apc", "perfect circle"},
    {"icp", "insane clown"},
    {"dk", "dead kennedys"},
    {"gd", "green day"},
    {"lz", "led zeppelin"},
    {"lzep", "led zeppelin"},
    {"ledzep", "led zeppelin"},
    {"boc", "blue oyster"},
    {"bnl", "barenaked ladies"},
    {"kotl", "kings leon"},
    {"tff", "tears fears"},
    {"omd", "orchestral"},
    {"reo", "reo speedwagon"},
    {"mmb", "mighty bosstones"},
    {"twentyonepilots", "twenty one pilots"},
    {"21p", "twenty one pilots"},
    {"top21", "twenty one pilots"},
    {"imaginedragons", "imagine dragons"},
    {"foos", "foo fighters"},
    {"ccr", "creedence clearwater revival"},
    {"elo", "electric light orchestra"},
    {"ewf", "earth wind fire"},
    {"awb", "average white band"},
    {"lynyrd", "lynyrd skynyrd"},
    {"skynyrd", "lynyrd skynyrd"},
    {"bsb", "backstreet boys"},
    {"nkotb", "new kids block"},
    {"1d", "one direction"},
    {"5sos", "seconds summer"},
    {"pcd", "pussycat dolls"},
    {"dc3", "destiny child"},
    {"btnh", "bone thugs harmony"},
    {"wutang", "wu tang"},
    {"fgl", "florida georgia line"},
    {"lbt", "little big town"},
    {"ladya", "lady antebellum"},
    {"rascal", "rascal flatts"},

    // Solo singers and further acts
    {"mj", "michael jackson"},
    {"jt", "justin timberlake"},
    {"jlo", "jennifer lopez"},
    {"tswift", "taylor swift"},
    {"taylorswift", "taylor swift"},
    {"riri", "rihanna"},
    {"xtina", "christina aguilera"},
    {"jbieber", "justin bieber"},
    {"brunomars", "bruno mars"},
    {"edsheeran", "ed sheeran"},
    {"katyperry", "katy perry"},
    {"ladygaga", "lady gaga"},
    {"mileycyrus", "miley cyrus"},
    {"arianagrande", "ariana grande"},
    {"billieeilish", "billie eilish"},
    {"britneyspears", "britney spears"},
    {"mariahcarey", "mariah carey"},
    {"whitneyhouston", "whitney houston"},
    {"celinedion", "celine dion"},
    {"shaniatwain", "shania twain"},
    {"garthbrooks", "garth brooks"},
    {"dollyparton", "dolly parton"},
    {"johnnycash", "johnny cash"},
    {"jcash", "johnny cash"},
    {"franksinatra", "frank sinatra"},
    {"elvispresley", "elvis presley"},
    {"billyjoel", "billy joel"},
    {"eltonjohn", "elton john"},
    {"bonjovi", "bon jovi"},
    {"jbj", "bon jovi"},
    {"srv", "stevie ray vaughan"},
    {"tpath", "tom petty heartbreakers"},
    {"macca", "paul mccartney"},
    {"springsteen", "bruce springsteen"},
    {"slimshady", "eminem"},
    {"snoopdogg", "snoop dogg"},
    {"50cent", "50 cent"},
    {"tpain", "t_pain"},
    {"aha", "a_ha"},
    {"acdc", "ac dc"},
    {"greenday", "green day"},
    {"linkinpark", "linkin park"},
    {"lp", "linkin park"},
    {"chilipeppers", "red hot chili peppers"},
    {"ledzeppelin", "led zeppelin"},
    {"dmb", "dave matthews band"},
    {"fmac", "fleetwood mac"},
};

}  // namespace

// The reference stays valid until the program's static objects are destroyed, so a caller may keep
// it without copying the hash.
const QHash<QString, QString>& NICKNAMES() {
    // A function-local static is initialised once even when several threads make the first call
    // together; the others wait until the lambda has returned the full map.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        // fromLatin1 makes one character of each byte, so rows have to stay ASCII: an accented
        // letter saved as UTF-8 would turn into two wrong characters and match nothing. insert
        // replaces an existing key, so if a key stood in the table twice, the lower row would win.
        for (const Row& r : TABLE) m.insert(QString::fromLatin1(r.key), QString::fromLatin1(r.value));
        return m;
    }();
    return map;
}

}  // namespace velmora::library
