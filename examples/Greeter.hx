// A small Haxe class: ondrel copies it unchanged, comments, strings and
// regular expressions included, because nothing here is a directive.
class Greeter {
    static var pattern = ~/^[A-Z][a-z]*$/;

    /* Names must start with a capital letter. */
    public static function greet(name:String):String {
        return pattern.match(name) ? 'Hello, $name!' : "Who are you?";
    }

    static function main() {
        trace(greet("Ada"));
    }
}
