// ondrel keeps what the defined identifiers select and blanks the rest;
// every line and column of the kept code stays where it was.
class Greeter {
    static var capital = ~/^[A-Z]/;  // #if in a comment is just text

    static function greet(name:String):String {
        #if loud
        return name.toUpperCase();
        #elseif (polite && !loud)
        return capital.match(name) ? name : name.toLowerCase();
        #else
        return name;
        #end
    }

    static function main() {
        trace(greet("Ada")); #if debug trace(capital); #end
    }
}
