// The chat template renderer against Jinja2 on the real Qwen3 template, a
// template in the style of the instruct model's, and a table of constructs.
#include "JinjaReference.h"
#include "Qwen3TestData.h"
#include "llm/ChatTemplate.h"
#include "llm/Error.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Reads the whole file as bytes; a file that can't be opened yields an empty string rather than an
// error.
std::string readText(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Takes chat_template from the Qwen3 tokenizer_config.json. parse throws if the file is missing or
// not JSON, and get<std::string> throws if the key is absent or not a string.
std::string qwen3Template()
{
    std::ifstream file(qwen3ModelFiles() / "tokenizer_config.json");
    return nlohmann::json::parse(file)["chat_template"].get<std::string>();
}

// Maps any llm::Error to nullopt so the result compares directly with jinjaRenderings' optional
// results; other exception types escape and fail the test.
std::optional<std::string> ours(const RenderCase &c)
{
    try {
        return llm::ChatTemplate(c.source).renderVariables(llm::jinja::Value::fromJson(c.variables).asDict());
    } catch (const llm::Error &) {
        return std::nullopt;
    }
}

// Checks each case three ways: Jinja2 must fail exactly for cases marked `fails`, our renderer
// must fail exactly where Jinja2 does, and where both render, the texts must match. Jinja2 renders
// all cases in one batch first.
void expectSameAsJinja(const std::vector<RenderCase> &cases)
{
    const auto expected = jinjaRenderings(cases);
    // ASSERT ends the test here, since the loop reads `expected` by each case's position.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The table's `fails` flag is checked against Jinja2 itself, so a wrong expectation in a
        // test's table is caught.
        EXPECT_EQ(expected[i].has_value(), !cases[i].fails) << cases[i].name << ": Jinja2 disagrees about failing";
        const auto actual = ours(cases[i]);
        EXPECT_EQ(actual.has_value(), expected[i].has_value()) << cases[i].name << (expected[i] ? ": Jinja2 renders it" : ": Jinja2 fails");
        if (actual && expected[i]) {
            EXPECT_EQ(*actual, *expected[i]) << cases[i].name;
        }
    }
}

// Variables for one system and one user message with the generation prompt on; ordered_json keeps
// keys in the order written here.
nlohmann::ordered_json systemAndUser(const std::string &system, const std::string &user)
{
    return {{"messages", {{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}}},
            {"add_generation_prompt", true}};
}

// Message pairs the product sends, and text that looks like template syntax.
const std::pair<const char *, const char *> messagePairs[] = {
    {"You are a translator. Translate into German.", "Hello, world!"},
    {"Keep {{ braces }}, {% tags %} and {# comments #} as they are: {\"json\": [1, 2]}", "Use {{ name }} here }} {{"},
    {"Quotes: \"double\" and 'single' and `back`; a backslash \\ and \\n written out.", "It's \"fine\"\\"},
    {"Line one\n\nLine three\n", "  leading spaces\n\ttab\ntrailing  \n\n"},
    {"Переведи на английский.", "日本語のテキスト 😀 — «кавычки»"},
    {"", ""},
    {"System", "<tool_response>looks like a tool reply</tool_response>"},
    {"System", "<think>\nnot really thinking\n</think>\n\nanswer"},
};

// One case per message pair, then a growing conversation. First a follow-up after an assistant
// turn holding a think block, then the same plus a tool call, its reply and a tools list, and last
// a single turn with enable_thinking false. `turns` is reused, so the tool case also contains the
// earlier turns.
std::vector<RenderCase> conversationCases(const std::string &source, const std::string &label)
{
    std::vector<RenderCase> cases;
    for (const auto &[system, user] : messagePairs)
        cases.push_back({label + ": " + system + " / " + user, source, systemAndUser(system, user)});
    nlohmann::ordered_json turns = systemAndUser("Be brief.", "First question");
    turns["messages"].push_back({{"role", "assistant"}, {"content", "<think>\nsome reasoning\n</think>\n\nFirst answer"}});
    turns["messages"].push_back({{"role", "user"}, {"content", "Second question"}});
    cases.push_back({label + ": earlier turns with reasoning", source, turns});
    // The arguments are a JSON object rather than a string, so the template's handling of
    // structured arguments is compared as well.
    turns["messages"].push_back({{"role", "assistant"}, {"content", "Calling.", },
                                 {"tool_calls", {{{"function", {{"name", "lookup"}, {"arguments", {{"word", "Haus"}, {"limit", 3}}}}}}}}});
    turns["messages"].push_back({{"role", "tool"}, {"content", "{\"result\": \"house\"}"}});
    turns["tools"] = {{{"type", "function"}, {"function", {{"name", "lookup"}, {"description", "Look up a word — «quoted»"},
                                                          {"parameters", {{"type", "object"}, {"required", {"word"}}}}}}}};
    cases.push_back({label + ": tools, a tool call and its reply", source, turns});
    nlohmann::ordered_json noThinking = systemAndUser("System", "Question");
    noThinking["enable_thinking"] = false;
    cases.push_back({label + ": thinking switched off", source, noThinking});
    return cases;
}

} // namespace

// The real Qwen3 template must match Jinja2 on every conversation case, including tools and
// thinking switched off.
TEST(ChatTemplate, Qwen3TemplateRendersLikeJinja)
{
    expectSameAsJinja(conversationCases(qwen3Template(), "Qwen3"));
}

TEST(ChatTemplate, InstructTemplateRendersLikeJinja)
{
    expectSameAsJinja(conversationCases(readText(testFixture("instruct-chat-template.jinja")), "instruct"));
}

TEST(ChatTemplate, SystemAndUserPromptOfTheQwen3Template)
{
    const llm::ChatTemplate chatTemplate(qwen3Template());
    // Pins the exact ChatML layout: each turn is closed by <|im_end|> and a newline, ending with
    // the open assistant header the model continues from.
    EXPECT_EQ(chatTemplate.render("Translate into German.", "Good morning"),
              "<|im_start|>system\nTranslate into German.<|im_end|>\n"
              "<|im_start|>user\nGood morning<|im_end|>\n"
              "<|im_start|>assistant\n");
}

// Every construct renders against the same variables. xs holds a repeated 3 so that unique, cycle
// and loop filters show an effect, and d nests a float, a null and a string for tojson and
// printing.
TEST(ChatTemplate, ConstructsRenderLikeJinja)
{
    const nlohmann::ordered_json vars = {
        {"xs", {3, 1, 2, 3}},
        {"s", "Hello, Wörld"},
        {"words", {"b", "a", "c"}},
        {"people", {{{"name", "Ann"}, {"age", 31}, {"admin", true}}, {{"name", "Bob"}, {"age", 27}, {"admin", false}}}},
        {"d", {{"z", 1}, {"a", {{"nested", {1.5, nullptr, "x"}}}}}},
        {"empty", nlohmann::ordered_json::array()},
        {"nothing", nullptr},
        {"flag", false},
    };
    // The names double as keys into `failing` below, so renaming a failing case means renaming it
    // there too.
    const std::vector<std::pair<const char *, const char *>> templates = {
        {"whitespace control", "a  {%- if true -%}  b  {%- endif %}\n  c {{- ' d ' -}} e\n{#- note -#}\n f"},
        {"block lines", "start\n  {% if xs %}\n    inside\n  {% endif %}\n  {# comment #}\nend\n"},
        {"lstrip off with plus", "x\n  {%+ if true %}y{% endif %}\n"},
        {"trailing newline", "{{ s }}\n"},
        {"inline blocks keep spaces", "a {% if true %} b {% endif %} c"},
        {"loop variables",
         "{% for x in xs %}{{ loop.index }}{{ loop.index0 }}{{ loop.revindex }}{{ loop.revindex0 }}"
         "{{ loop.first }}{{ loop.last }}{{ loop.length }}{{ loop.cycle('o', 'e') }};{% endfor %}"},
        {"previous and next item", "{% for x in xs %}{{ loop.previtem }}<{{ x }}>{{ loop.nextitem }}|{% endfor %}"},
        {"loop filter, else, break, continue",
         "{% for x in xs if x > 1 %}{% if x == 2 %}{% continue %}{% endif %}{{ x }}{% if loop.index == 2 %}{% break %}{% endif %}"
         "{% endfor %}|{% for x in empty %}no{% else %}empty{% endfor %}"},
        {"loop scope and namespace",
         "{% set n = 0 %}{% set ns = namespace(total=0, seen=[]) %}{% for x in xs %}{% set n = n + x %}"
         "{% set ns.total = ns.total + x %}{% endfor %}{{ n }} {{ ns.total }}"},
        {"unpacking", "{% for k, v in d.items() %}{{ k }}={{ v }};{% endfor %}{% set a, b = 1, 2 %}{{ a + b }}"},
        {"slices", "{{ xs[::-1] }} {{ s[1:3] }} {{ s[-3:] }} {{ xs[1] }} {{ s[::2] }} {{ xs[-1] }} {{ s[7:100] }} {{ xs[3:0:-1] }}"},
        {"string methods",
         "{{ s.startswith('Hell') }} {{ s.endswith(('x', 'ld')) }} {{ s.split(', ') }} {{ ' a  b '.split() }}"
         " {{ 'a,b,c'.split(',', 1) }} {{ '--x--'.strip('-') }} {{ '  x '.lstrip() }}|{{ 'x\\n\\n'.rstrip('\\n') }}|"
         " {{ s.upper() }} {{ s.lower() }} {{ 'hello wORLD'.title() }} {{ 'hELLO'.capitalize() }}"
         " {{ s.replace('l', 'L') }} {{ s.replace('l', 'L', 1) }} {{ s.find('W') }} {{ s.count('l') }} {{ '-'.join(words) }}"},
        {"filters",
         "{{ d | tojson }} {{ d | tojson(indent=2) }} {{ '  t  ' | trim }} {{ xs | length }} {{ s | length }}"
         " {{ words | join(', ') }} {{ missing | default('dflt') }} {{ '' | default('e', true) }} {{ xs | first }}"
         " {{ xs | last }} {{ people | map(attribute='name') | join('+') }} {{ people | selectattr('admin') | map(attribute='name') | list }}"
         " {{ people | rejectattr('age', 'gt', 30) | map(attribute='name') | first }} {{ xs | unique | list }} {{ words | sort }}"
         " {{ xs | reverse | list }} {{ '42' | int + 1 }} {{ '2.5' | float }} {{ 7 | string ~ '!' }} {{ d | items | list }}"
         " {{ s | replace('o', '0') }} {{ xs | sum }} {{ s | upper }} {{ -3 | abs }} {{ xs | select('odd') | list }}"},
        {"tests",
         "{{ missing is defined }} {{ missing is undefined }} {{ nothing is none }} {{ s is string }} {{ 1 is number }}"
         " {{ d is mapping }} {{ xs is iterable }} {{ s is sequence }} {{ flag is boolean }} {{ flag is false }} {{ true is true }}"
         " {{ 1 is integer }} {{ 1.0 is float }} {{ 3 is odd }} {{ 4 is even }} {{ 9 is divisibleby 3 }} {{ 2 is eq 2 }}"
         " {{ 'a' is in 'cat' }} {{ s is not string }} {{ 'abc' is lower }}"},
        {"operators",
         "{{ 'a' ~ 1 ~ none }} {{ 1 + 2 * 3 }} {{ (1 + 2) * 3 }} {{ 7 / 2 }} {{ 7 // 2 }} {{ -7 // 2 }} {{ 7 % 3 }} {{ -7 % 3 }}"
         " {{ 2 ** 10 }} {{ 'ab' * 3 }} {{ xs + [9] }} {{ 1 < 2 <= 2 }} {{ 'b' > 'a' }} {{ 3 in xs }} {{ 5 not in xs }}"
         " {{ 'z' in d }} {{ 0 or 'fallback' }} {{ 1 and 'second' }} {{ not flag == true }} {{ 'yes' if xs else 'no' }}"
         " [{{ 'shown' if flag }}] {{ -xs[0] }} {{ 1 == 1.0 }} {{ true == 1 }}"},
        {"values printed as Python does",
         "{{ nothing }} {{ true }} {{ 1.0 }} {{ 1e20 }} {{ 0.0001 }} {{ 0.00001 }} {{ 123.456 }} {{ [1, 'a', none, \"it's\"] }}"
         " {{ {'k': 'v', 'n': [true]} }} {{ missing }}|{{ 10 / 4 }} {{ 2.5 * 2 }}"},
        {"literals", "{{ 'tab\\there' }} {{ \"new\\nline\" }} {{ '\\u00e9\\x41' }} {{ 'adjacent' 'strings' }} {{ 1_000 }}"},
        {"macros",
         "{% macro greet(name, greeting='Hello') %}{{ greeting }}, {{ name }}!{% endmacro %}{{ greet('Ann') }} "
         "{{ greet('Bob', greeting='Hi') }} {{ greet(name='Cy') }}"},
        {"set blocks and dict access",
         "{% set block %}a {{ s }}{% endset %}{{ block }}|{{ d.get('z') }} {{ d.get('q', 'none here') }} {{ d['a']['nested'][0] }}"
         " {{ d.keys() | list }} {{ people[0].name }} {{ people[1]['age'] }} {{ d.a.nested.2 }}"},
        {"integers, ranges and slices at their edges",
         "{{ 3 ** 5 }} {{ (-2) ** 3 }} {{ 0 ** 0 }} {{ -7 // -1 }} {{ -7 % -1 }} {{ 7 % -3 }} {{ 2.7 | int }} {{ -2.7 | int }}"
         " {{ range(10, 0, -3) | list }} {{ range(0) | list }} {{ 'abc'[::-2] }} {{ 'abc'[5::-1] }} {{ 'ab' * 0 }} {{ [1] * -2 }}"
         " {{ [1, 1.0, true, 'a', 'a', 2.5, 2.5, none, none] | unique | list }}"},
        {"raise_exception", "{% if xs %}{{ raise_exception('No way') }}{% endif %}"},
        {"undefined attribute of undefined", "{{ missing.attribute }}"},
        {"adding a string to a number", "{{ 'a' + 1 }}"},
    };
    // These cases must fail under both renderers; expectSameAsJinja also checks that Jinja2 fails
    // on them.
    const std::string failing[] = {"raise_exception", "undefined attribute of undefined", "adding a string to a number"};
    std::vector<RenderCase> cases;
    for (const auto &[name, source] : templates)
        cases.push_back({name, source, vars, std::find(std::begin(failing), std::end(failing), name) != std::end(failing)});
    expectSameAsJinja(cases);
}

// Each source must throw an llm::Error whose message contains the given text, and a successful
// render is reported as a failure. The limits named in the messages (64 macro levels, 256 nesting
// levels, 262144 items, 1048576 bytes) are the renderer's and are pinned here.
TEST(ChatTemplate, TemplatesItCannotRenderAreErrorsSayingWhy)
{
    // Builds deep sources: 300 repetitions exceed the 256-level limit in each use below.
    const auto repeated = [](const std::string &text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    // Each 600000-byte half fits the 1048576-byte text limit, but every way of combining two
    // (concatenation, join, replace, consecutive output) exceeds it, so each path that grows text
    // is checked. 9223372036854775807 is the largest 64-bit integer, and each arithmetic path past
    // it must be refused rather than wrap.
    const std::pair<std::string, const char *> cases[] = {
        {"{% include 'other.jinja' %}", "'{% include %}' is not supported"},
        {"{% extends 'base.jinja' %}", "'{% extends %}' is not supported"},
        {"{% filter upper %}x{% endfilter %}", "'{% filter %}' is not supported"},
        {"{% raw %}{{ x }}{% endraw %}", "'{% raw %}' is not supported"},
        {"{% call greet() %}x{% endcall %}", "'{% call %}' is not supported"},
        {"{{ text | wordwrap(10) }}", "the filter 'wordwrap' is not supported"},
        {"{% if x is divisible %}{% endif %}", "the test 'divisible' is not supported"},
        {"{% for x in xs recursive %}{% endfor %}", "'recursive' loops is not supported"},
        {"{{ 'x' }}\n{{ 'a {}'.format(1) }}", "the method 'format' of a string is not supported (line 2)"},
        {"{{ '%s' % 'x' }}", "string formatting with '%' is not supported"},
        {"{% macro again() %}{{ again() }}{% endmacro %}{{ again() }}", "macros call each other deeper than 64 levels"},
        {"{% if true %}", "missing '{% endif %}'"},
        {"{% endfor %}", "unexpected '{% endfor %}'"},
        {"{{ 'unclosed }}", "unclosed string"},
        {"{{ '\\xg0' }}", "bad escape in string"},
        {"{{ '\\u12' }}", "bad escape in string"},
        {"{{ '\\U00110000' }}", "bad escape in string"},
        {"{{ '\\ud800' }}", "bad escape in string"},
        {"{{ '\\Uffffffff' }}", "bad escape in string"},
        {"{{ 99999999999999999999 }}", "the integer 99999999999999999999 is too large"},
        {"{{ 9223372036854775807 + 1 }}", "an integer would not fit in 64 bits"},
        {"{{ 9223372036854775807 * 2 }}", "an integer would not fit in 64 bits"},
        {"{{ -(-9223372036854775807 - 1) }}", "an integer would not fit in 64 bits"},
        {"{{ (-9223372036854775807 - 1) // -1 }}", "an integer would not fit in 64 bits"},
        {"{{ (-9223372036854775807 - 1) | abs }}", "an integer would not fit in 64 bits"},
        {"{{ 3 ** 99999999999999 }}", "an integer would not fit in 64 bits"},
        {"{{ 1e300 | int }}", "an integer would not fit in 64 bits"},
        {"{{ 4 is divisibleby 0 }}", "division by zero"},
        {"{{ range(99999999999) }}", "a list would have more than 262144 items"},
        {"{{ 'ab' * 9999999999 }}", "a text would be longer than 1048576 bytes"},
        {"{% set half = 'x' * 600000 %}{{ half ~ half }}", "a text would be longer than 1048576 bytes"},
        {"{% set half = 'x' * 600000 %}{{ [half, half] | join }}", "a text would be longer than 1048576 bytes"},
        {"{{ ('x' * 600000).replace('x', 'yy') }}", "a text would be longer than 1048576 bytes"},
        {"{% set half = 'x' * 600000 %}{{ half }}{{ half }}", "a text would be longer than 1048576 bytes"},
        {"{{ [[1]] | tojson(indent=2000000000) }}", "a text would be longer than 1048576 bytes"},
        {"{{ " + repeated("(", 300) + "1" + repeated(")", 300) + " }}", "the template nests deeper than 256 levels"},
        {"{{ 1" + repeated(" + 1", 300) + " }}", "the template nests deeper than 256 levels"},
        {repeated("{% if true %}", 300), "the template nests deeper than 256 levels"},
        {"{% set ns = namespace(x=[]) %}{% for i in range(300) %}{% set ns.x = [ns.x] %}{% endfor %}",
         "values nest deeper than 256 levels"},
        {"{% set ns = namespace() %}{% set ns.me = ns %}", "a namespace cannot hold a namespace"},
        {"{% for a in range(100000) %}{% for b in range(100000) %}{% endfor %}{% endfor %}",
         "rendering takes more than its budget"},
    };
    for (const auto &[source, message] : cases) {
        try {
            llm::ChatTemplate(source).render("s", "u");
            ADD_FAILURE() << "rendered " << source;
        } catch (const llm::Error &error) {
            // Matched as a substring, so messages may carry extra context such as the line number
            // in the format case.
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << source << " → " << error.what();
        }
    }
}

// Repeating an empty string or list any number of times is allowed, even far past the item and
// length limits, since the result stays empty. The empty string prints nothing and the empty list
// prints as [].
TEST(ChatTemplate, RepeatingNothingIsNothingHoweverOften)
{
    EXPECT_EQ(llm::ChatTemplate("{{ '' * 999999999999999 }}{{ [] * 999999999999999 }}").renderVariables({}), "[]");
}

// 1e999 overflows a double; the renderer gives infinity and prints it as Python does, inf and
// -inf, instead of failing.
TEST(ChatTemplate, FloatLiteralsBeyondTheRangeAreInfinite)
{
    EXPECT_EQ(llm::ChatTemplate("{{ 1e999 }} {{ -1e999 }}").renderVariables({}), "inf -inf");
}

// The raised text is passed through verbatim after a fixed prefix; the whole message is compared
// here, not a substring.
TEST(ChatTemplate, RaisedErrorsCarryTheTemplatesMessage)
{
    try {
        llm::ChatTemplate("{{ raise_exception('Only user and assistant roles are supported!') }}").render("s", "u");
        FAIL() << "no error";
    } catch (const llm::Error &error) {
        EXPECT_STREQ(error.what(), "chat template raised an error: Only user and assistant roles are supported!");
    }
}

// Gives each test its own empty folder, named by process id and test name so that parallel runs
// and leftovers from earlier runs don't collide. The folder is emptied before each test and
// removed after it.
class ChatTemplateDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_ = std::filesystem::temp_directory_path() /
                     ("velmora-chat-template-" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }
    // Overwrites the named file, so a test can replace a file between loads.
    void write(const char *name, const std::string &content) { std::ofstream(directory_ / name) << content; }

    std::filesystem::path directory_;
};

// When both files exist the .jinja file wins, while eos_token is still read from
// tokenizer_config.json and passed to the template.
TEST_F(ChatTemplateDirectory, PrefersTheJinjaFileOverTheTokenizerConfig)
{
    write("chat_template.jinja", "file:{{ messages[1].content }}{{ eos_token }}\n");
    write("tokenizer_config.json", R"({"chat_template": "config", "eos_token": "<|im_end|>"})");
    EXPECT_EQ(llm::ChatTemplate::fromModelDirectory(directory_).render("s", "u"), "file:u<|im_end|>");
}

// Special tokens may be plain strings or objects with a content field. chat_template may also be a
// list of named templates, of which the one named default is used.
TEST_F(ChatTemplateDirectory, FallsBackToTheTokenizerConfig)
{
    write("tokenizer_config.json", R"({"chat_template": "{{ bos_token }}config:{{ messages[0].content }}",
                                       "bos_token": {"content": "<s>", "special": true}})");
    EXPECT_EQ(llm::ChatTemplate::fromModelDirectory(directory_).render("s", "u"), "<s>config:s");
    write("tokenizer_config.json", R"({"chat_template": [{"name": "tool_use", "template": "tools"},
                                                         {"name": "default", "template": "chat"}]})");
    EXPECT_EQ(llm::ChatTemplate::fromModelDirectory(directory_).render("s", "u"), "chat");
}

// Each step adds or changes one file, so the expected message moves from no template, to bad JSON,
// to an unsupported construct in the config, to a parse error in the .jinja file. Messages are
// prefixed with the file and field they came from.
TEST_F(ChatTemplateDirectory, MissingOrBrokenTemplatesAreErrors)
{
    // Returns the load error's text, or "(loaded)" when loading succeeds, so an unexpected success
    // shows up in the failure output.
    const auto errorOf = [&] {
        try {
            llm::ChatTemplate::fromModelDirectory(directory_);
        } catch (const llm::Error &error) {
            return std::string(error.what());
        }
        return std::string("(loaded)");
    };
    EXPECT_NE(errorOf().find("no chat template"), std::string::npos);
    write("tokenizer_config.json", "{not json");
    EXPECT_NE(errorOf().find("tokenizer_config.json: not valid JSON"), std::string::npos);
    write("tokenizer_config.json", R"({"chat_template": "{% include 'x' %}"})");
    EXPECT_NE(errorOf().find("tokenizer_config.json: chat_template: chat template: the construct '{% include %}'"), std::string::npos)
        << errorOf();
    // The broken .jinja file is chosen over the config, so the file is preferred even when it
    // cannot parse.
    write("chat_template.jinja", "{% if %}");
    EXPECT_NE(errorOf().find("chat_template.jinja: chat template: "), std::string::npos) << errorOf();
}

TEST(ChatTemplate, RealQwen3DirectoryLoads)
{
    // The npm package has no chat_template.jinja; the config's template is used.
    const auto chatTemplate = llm::ChatTemplate::fromModelDirectory(qwen3ModelFiles());
    // Loading from the folder must give exactly the template read straight from the config,
    // compared by rendering both.
    EXPECT_EQ(chatTemplate.render("S", "U"), llm::ChatTemplate(qwen3Template()).render("S", "U"));
}
