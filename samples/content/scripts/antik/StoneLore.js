// A library script, not a level's: level scripts load it with loadScript("StoneLore") and read
// its variables and functions.
var stones = 3;
function stoneName(n) {
	return "stone " + n;
}
