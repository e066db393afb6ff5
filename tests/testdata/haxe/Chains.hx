// #if and #elseif chains, nested blocks, directives mid-line and several on a line.
class Main {
    static function main() {
        #if A trace(1); #elseif B trace(2); #else trace(3); #end
        trace(4); #if B trace(5); #end trace(6);
        #if (A && B)
            trace(10);
            #if C trace(11); #else trace(12); #end
        #elseif (A || C)
            trace(13);
            #if !B
                trace(14);
            #elseif C
                trace(15);
            #end
        #elseif !B
            trace(16);
        #else
            #if !C trace(17); #elseif !A trace(18); #else trace(19); #end
        #end
        #if (!A && !(B || C)) trace(20); #elseif !(!A) trace(21); #end
        #if (A || B && C) trace(22); #end
        #if !!C trace(23); #end
        #if my.flag trace(24); #elseif (my.flag || A) trace(25); #end
        #if A #if B #if C trace(26); #end #end #end
        trace(27);
    }
}
