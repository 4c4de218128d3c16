<?php
// PHP (Debian's php-cli with php8.2-odbc) on a herbal database, as PHP's
// users run it: ext/odbc (odbc_connect, odbc_tables, odbc_columns, SELECT *,
// odbc_prepare/odbc_execute) or PDO_ODBC (query, prepare/execute, bindValue)
// with no user name and no password (the data source holds it), compared
// with the CSV sources value for value.
//
//     php php_client.php odbc|pdo <data source> <data folder>

[$script, $mode, $dsn, $data] = $argv;
$failures = 0;

function say($text) { fwrite(STDOUT, $text . "\n"); }
function show($value) {
    $text = json_encode($value, JSON_UNESCAPED_UNICODE | JSON_INVALID_UTF8_SUBSTITUTE);
    return strlen($text) < 600 ? $text : substr($text, 0, 600) . "...";
}
function check($what, $actual, $expected) {
    global $failures;
    if ($actual === $expected) { say("  ok   $what"); return; }
    $failures++;
    say("  FAIL $what");
    say("       got      " . show($actual));
    say("       expected " . show($expected));
}
function ran($sql, $params = null) {
    global $mode;
    say("php $mode: $sql" . ($params === null ? "" : "  with " . show($params)));
}
function read_csv($dir, $table) {
    $f = fopen("$dir/$table.csv", "r");
    $rows = [];
    while (($row = fgetcsv($f, 0, ",", '"', "")) !== false) $rows[] = $row;
    fclose($f);
    return [array_shift($rows), $rows];
}
// A client's NULL compares as "", as the CSV source writes it.
function plain($row) { return array_map(fn($v) => $v === null ? "" : $v, array_values($row)); }
// UTF-16 units, as Access's Len counts them.
function chars($text) { preg_match_all('/./su', $text, $m); return $m[0]; }
function units($text) { return array_sum(array_map(fn($c) => strlen($c) == 4 ? 2 : 1, chars($text))); }

[$header, $rows] = read_csv($data, "EH_QORVA_CONTENT");
[, $types] = read_csv($data, "EH_QORVA_TYPE");
$by_entry = "SELECT * FROM EH_QORVA_CONTENT WHERE TYPE = ? AND 药物名称 = ?";
$like = "SELECT COUNT(*) FROM EH_QORVA_CONTENT WHERE 药物名称 LIKE ?";
// A piece of a herb name and how many names hold it.
$piece = chars($rows[count($rows) - 1][1])[0];
$holding = count(array_filter($rows, fn($r) => strpos($r[1], $piece) !== false));

if ($mode === "odbc") {
    foreach (["DSN=$dsn", $dsn] as $name) {
        ran("odbc_connect('$name', '', '')");
        $c = odbc_connect($name, "", "");
        check("connected", $c !== false, true);
        if ($c === false) { say("       " . odbc_errormsg()); exit(1); }
    }
    ran("odbc_tables(TABLE)");
    $r = odbc_tables($c, null, null, "%", "TABLE");
    $names = [];
    while ($row = odbc_fetch_array($r)) $names[] = $row["TABLE_NAME"];
    sort($names);
    check("user tables", $names, ["EH_QORVA_CONTENT", "EH_QORVA_TYPE"]);
    ran("odbc_columns(EH_QORVA_CONTENT)");
    $r = odbc_columns($c, null, null, "EH_QORVA_CONTENT");
    $names = [];
    while ($row = odbc_fetch_array($r)) $names[] = $row["COLUMN_NAME"];
    check("columns", $names, $header);

    ran("SELECT * FROM EH_QORVA_CONTENT");
    $r = odbc_exec($c, "SELECT * FROM EH_QORVA_CONTENT");
    odbc_longreadlen($r, 16 << 20);
    $got = [];
    while (odbc_fetch_row($r)) {
        $row = [];
        for ($i = 1; $i <= odbc_num_fields($r); $i++) $row[] = odbc_result($r, $i);
        $got[] = plain($row);
    }
    check("every row, value for value", $got, $rows);
    ran("SELECT TYPE FROM EH_QORVA_TYPE (odbc_fetch_array)");
    $r = odbc_exec($c, "SELECT TYPE FROM EH_QORVA_TYPE");
    $got = [];
    while ($row = odbc_fetch_array($r)) $got[] = plain($row);
    check("categories", $got, $types);

    ran($by_entry, ["<each row>"]);
    $s = odbc_prepare($c, $by_entry);
    $got = [];
    foreach ($rows as $entry) {
        if (!odbc_execute($s, [$entry[0], $entry[1]])) { $got[] = odbc_errormsg($c); continue; }
        odbc_longreadlen($s, 16 << 20);
        while ($row = odbc_fetch_array($s)) $got[] = plain($row);
    }
    check("each row by its two parameters", $got, $rows);
    ran($like, ["%$piece%"]);
    $s = odbc_prepare($c, $like);
    odbc_execute($s, ["%$piece%"]);
    check("LIKE with a parameter", odbc_result($s, 1), (string)$holding);
    ran("SELECT LEN(?)", [$rows[0][1]]);
    $s = odbc_prepare($c, "SELECT LEN(?)");
    odbc_execute($s, [$rows[0][1]]);
    check("Len of a parameter", odbc_result($s, 1), (string)units($rows[0][1]));
    odbc_close($c);
} else {
    ran("new PDO('odbc:DSN=$dsn', '', '')");
    try {
        $pdo = new PDO("odbc:DSN=$dsn", "", "");
    } catch (PDOException $e) {
        check("connected", $e->getMessage(), "");
        exit(1);
    }
    $pdo->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
    try {
        ran("SELECT * FROM EH_QORVA_CONTENT");
        $got = array_map("plain", $pdo->query("SELECT * FROM EH_QORVA_CONTENT")->fetchAll(PDO::FETCH_NUM));
        check("every row, value for value", $got, $rows);

        ran($by_entry, ["<each row>"]);
        $s = $pdo->prepare($by_entry);
        $got = [];
        foreach ($rows as $entry) {
            $s->execute([$entry[0], $entry[1]]);
            foreach ($s->fetchAll(PDO::FETCH_NUM) as $row) $got[] = plain($row);
        }
        check("each row by its two parameters", $got, $rows);

        ran($like . " (bindValue)", ["%$piece%"]);
        $s = $pdo->prepare($like);
        $s->bindValue(1, "%$piece%", PDO::PARAM_STR);
        $s->execute();
        check("LIKE with a parameter", $s->fetchColumn(), (string)$holding);
        ran("SELECT LEN(?), ?", [$rows[0][1], $rows[0][1]]);
        $s = $pdo->prepare("SELECT LEN(?), ?");
        $s->execute([$rows[0][1], $rows[0][1]]);
        check("Len of a parameter and the parameter back", plain($s->fetch(PDO::FETCH_NUM)),
              [(string)units($rows[0][1]), $rows[0][1]]);
    } catch (PDOException $e) {
        check("no error", $e->getMessage(), "");
    }
}
say("$failures failed check(s)");
exit($failures ? 1 : 0);
