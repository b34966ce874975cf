// Tile yard, antik period: the yard of flat tiles that shows every kind of tile layer.

function init() {
	setFlag("tileYardSeen");
}

function on_yardBell() {
	announce("A bell rings somewhere in the yard.");
}
