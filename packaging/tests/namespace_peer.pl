#!/usr/bin/perl
# A service on a Unix socket that answers every JSON-RPC request with the same list of
# namespaces, whose names the stand-in service would refuse:
#   namespace_peer.pl SOCKET NAME...
# Connections that close without a request (the program's check that something listens) are
# dropped.
use strict;
use warnings;
use IO::Socket::UNIX;

my ($path, @names) = @ARGV;
sub json_string {
  my ($text) = @_;
  $text =~ s/(["\\])/\\$1/g;
  $text =~ s/\t/\\t/g;
  $text =~ s/\n/\\n/g;
  return "\"$text\"";
}
my $list = join(",", map { "{\"name\":" . json_string($_) . ",\"doc_count\":1,\"storage_bytes\":2}" } @names);
my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $path, Listen => 16) or die "listen: $!";
while (my $client = $server->accept) {
  my $head = "";
  while ($head !~ /\r\n\r\n/) {
    my $got = sysread($client, $head, 4096, length $head);
    last unless $got;
  }
  next unless $head =~ /\r\n\r\n/;
  my ($length) = $head =~ /^content-length:\s*(\d+)/im;
  my $body = substr($head, index($head, "\r\n\r\n") + 4);
  while (length($body) < ($length // 0)) {
    last unless sysread($client, $body, 4096, length $body);
  }
  my ($id) = $body =~ /"id"\s*:\s*(\d+)/;
  my $answer = "{\"jsonrpc\":\"2.0\",\"id\":" . ($id // 1) . ",\"result\":{\"namespaces\":[$list]}}";
  print $client "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " .
    length($answer) . "\r\nConnection: close\r\n\r\n$answer";
  close $client;
}
