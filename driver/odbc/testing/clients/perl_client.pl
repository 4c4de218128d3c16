#!/usr/bin/perl
# Perl's DBI with DBD::ODBC (Debian's libdbi-perl, libdbd-odbc-perl; built
# for the 8-bit API, so text arrives as UTF-8 bytes) on a herbal database,
# as its users run it: DBI->connect('dbi:ODBC:DSN=...', '', '') with the
# password left to the data source, table_info, column_info,
# primary_key_info, statistics_info, foreign_key_info, SELECT * with
# LongReadLen, and
# prepared statements with parameters, compared with the CSV sources value
# for value.
#
#     perl perl_client.pl <data source> <data folder>
use strict;
use warnings;
use DBI;

my ($dsn, $data) = @ARGV;
my $failures = 0;
binmode STDOUT;

sub show {
    my ($value) = @_;
    my $text = ref $value eq 'ARRAY' ? '[' . join(',', map { show($_) } @$value) . ']'
             : defined $value ? "\"$value\"" : 'undef';
    return length($text) < 600 ? $text : substr($text, 0, 600) . '...';
}
sub same {
    my ($a, $b) = @_;
    return 0 if ref $a ne ref $b;
    if (ref $a eq 'ARRAY') {
        return 0 if @$a != @$b;
        for my $i (0 .. $#$a) { return 0 unless same($a->[$i], $b->[$i]) }
        return 1;
    }
    return defined $a && defined $b ? $a eq $b : !defined $a && !defined $b;
}
sub check {
    my ($what, $actual, $expected) = @_;
    if (same($actual, $expected)) { print "  ok   $what\n"; return }
    $failures++;
    print "  FAIL $what\n       got      ", show($actual), "\n       expected ", show($expected), "\n";
}
sub ran { my ($sql) = @_; print "perl DBD::ODBC: $sql\n" }

# RFC 4180 fields, as bytes; an empty unquoted field (NULL) reads as "".
sub read_csv {
    my ($table) = @_;
    open my $f, '<:raw', "$data/$table.csv" or die "$data/$table.csv: $!";
    local $/;
    my $text = <$f>;
    my (@rows, @row, $field);
    my $pos = 0;
    while ($pos < length $text) {
        if (substr($text, $pos, 1) eq '"') {
            $field = '';
            $pos++;
            while (1) {
                my $q = index($text, '"', $pos);
                $field .= substr($text, $pos, $q - $pos);
                $pos = $q + 1;
                last unless substr($text, $pos, 1) eq '"';
                $field .= '"';
                $pos++;
            }
        } else {
            pos($text) = $pos;
            $text =~ /\G([^,\r\n]*)/g;
            $field = $1;
            $pos += length $1;
        }
        push @row, $field;
        my $c = substr($text, $pos, 1);
        $pos++;
        if ($c eq "\r") { $pos++ if substr($text, $pos, 1) eq "\n"; $c = "\n" }
        if ($c eq "\n" || $c eq '') { push @rows, [@row]; @row = () }
    }
    push @rows, [@row] if @row;
    my $header = shift @rows;
    return ($header, \@rows);
}
sub plain { return [map { defined $_ ? $_ : '' } @{ $_[0] }] }

my ($header, $rows) = read_csv('EH_QORVA_CONTENT');
my (undef, $types) = read_csv('EH_QORVA_TYPE');

ran("DBI->connect('dbi:ODBC:DSN=$dsn', '', '')");
my $dbh = DBI->connect("dbi:ODBC:DSN=$dsn", '', '',
                       { RaiseError => 0, PrintError => 0, LongReadLen => 16 << 20 });
check('connected', defined $dbh ? '' : $DBI::errstr, '');
exit 1 unless $dbh;
ran("DBI->connect('dbi:ODBC:$dsn', '', '')");
my $other = DBI->connect("dbi:ODBC:$dsn", '', '', { RaiseError => 0, PrintError => 0 });
check('connected by name', defined $other ? '' : $DBI::errstr, '');
$other->disconnect if $other;
$dbh->{RaiseError} = 1;

ran('table_info(undef, undef, undef, "TABLE")');
my $tables = $dbh->table_info(undef, undef, undef, 'TABLE')->fetchall_arrayref({});
check('user tables', [sort map { $_->{TABLE_NAME} } @$tables], ['EH_QORVA_CONTENT', 'EH_QORVA_TYPE']);
ran("table_info('', '', '', '%')");
my $kinds = $dbh->table_info('', '', '', '%')->fetchall_arrayref({});
check('table types, each once', [map { $_->{TABLE_TYPE} } @$kinds], ['LINK', 'SYSTEM TABLE', 'TABLE', 'VIEW']);
ran('column_info(undef, undef, "EH_QORVA_CONTENT", undef)');
my $columns = $dbh->column_info(undef, undef, 'EH_QORVA_CONTENT', undef)->fetchall_arrayref({});
check('columns', [map { $_->{COLUMN_NAME} } @$columns], $header);
ran('primary_key_info(undef, undef, "EH_QORVA_CONTENT")');
my $keys = $dbh->primary_key_info(undef, undef, 'EH_QORVA_CONTENT');
check('primary key (the file has none)', defined $keys ? $keys->fetchall_arrayref : 'failed', []);
ran('statistics_info(undef, undef, "EH_QORVA_CONTENT", 0, 1)');
my $stats = $dbh->statistics_info(undef, undef, 'EH_QORVA_CONTENT', 0, 1);
check('no indexes, only the table row or nothing',
      defined $stats ? [grep { defined $_->[5] } @{ $stats->fetchall_arrayref }] : 'failed', []);

ran('foreign_key_info(undef, undef, "EH_QORVA_TYPE", undef, undef, undef)');
my $fks = $dbh->foreign_key_info(undef, undef, 'EH_QORVA_TYPE', undef, undef, undef);
check('no relationships in the file', defined $fks ? $fks->fetchall_arrayref : 'failed', []);

ran('SELECT * FROM EH_QORVA_CONTENT');
my $all = $dbh->selectall_arrayref('SELECT * FROM EH_QORVA_CONTENT');
check('every row, value for value', [map { plain($_) } @$all], $rows);
ran('SELECT TYPE FROM EH_QORVA_TYPE');
check('categories', [map { plain($_) } @{ $dbh->selectall_arrayref('SELECT TYPE FROM EH_QORVA_TYPE') }],
      $types);

ran('SELECT * FROM EH_QORVA_CONTENT WHERE TYPE = ? AND 药物名称 = ?  (each row)');
my $sth = $dbh->prepare('SELECT * FROM EH_QORVA_CONTENT WHERE TYPE = ? AND 药物名称 = ?');
my @back;
for my $entry (@$rows) {
    $sth->execute($entry->[0], $entry->[1]);
    push @back, map { plain($_) } @{ $sth->fetchall_arrayref };
}
check('each row by its two parameters', \@back, $rows);

my $name = $rows->[-1][1];
ran('SELECT LEN(?), ?');
my $units = 0;
$units += (ord($_) >= 0xF0 ? 2 : 1) for $name =~ /([\x00-\x7F]|[\xC0-\xFF][\x80-\xBF]*)/g;
check('Len of a parameter and the parameter back', $dbh->selectrow_arrayref('SELECT LEN(?), ?', undef, $name, $name),
      [$units, $name]);
$dbh->disconnect;
print "$failures failed check(s)\n";
exit($failures ? 1 : 0);
