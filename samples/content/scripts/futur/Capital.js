// Capital, futur period: the square under the rampart.

// "init" runs before the level shows and cannot wait for a window: the announcement waits for the
// hero's first steps into the square.
function on_square() {
	if( hasFlag("futurSeen") )
		return;
	setFlag("futurSeen");
	announce("The capital, many years later.");
}

// Smug's man: the smugglers' belt and boots.
function act_smug() {
	this.talk("Straight off Smug's ship. Quality goods, no questions asked.");
	shop(["SmugBelt", "SmugBoots"]);
}

// The girl's deal: Smug's gear on the hero's back, and she lends him the key of the library.
function act_girl() {
	if( hasFlag("girlDeal") ) {
		this.talk("The library is behind the west wall. Bring the key back, will you?");
		return;
	}
	if( !hasItem("SmugBelt") || !hasItem("SmugBoots") ) {
		this.talk("Buy the smugglers' belt and boots from that man, and we have a deal.");
		return;
	}
	this.talk("Nice boots. A deal is a deal: here is the key of the library.");
	setFlag("girlDeal");
	getItem("LibKey");
}

// The library's door, locked without its key.
function on_library() {
	var pad = this;  // the trigger, read before the first wait
	if( hasItem("LibKey") ) {
		goto("Library", "start");
		// The trigger's script goes on in the new level: the hero is handed back.
		hero.lock = false;
	} else {
		hero.talk("Locked. The library's key must be somewhere in town.");
		// Said once: the door speaks again only once the hero has stepped off and back.
		waitUntil(function() { return !pad.hit(hero.x, hero.y); });
	}
}
