// Capital, present period: the harbour square. The card master's introduction gives the first
// three cards (the duels are then open: strike a card player to challenge him), the smith sells
// the steel gear, and the ladder to the rooftops waits for both.

function act_cardMaster() {
	if( hasFlag("CapitalInterior.introCards") ) {
		this.talk("Strike me with your sword when you want a duel, and bring a good deck.");
		return;
	}
	this.talk("Everybody in the capital plays cards. Here: a bear, a rat and a squirrel to start your deck.");
	setFlag("CapitalInterior.introCards");
	for( c in ["bear", "rat", "squirrel"] )
		quickAddCard(c);
	announce("Three cards for the deck.");
}

function act_smith() {
	this.talk("Steel from the capital's smithy: it outlasts bronze.");
	shop(["SteelSword", "SteelBelt", "SteelBoots"]);
}

function act_deza() {
	this.talk("Rooftops are the quickest way across the city. The ladder is in the north-east corner.");
}

function act_townsman() {
	this.talk("A thief runs over the roofs at night. Nobody has ever caught her.");
}

function on_roofs() {
	if( !hasFlag("CapitalInterior.introCards") || !hasItem("SteelSword") ) {
		deza.talk("Not yet: see the card master and the smith first.");
		armAgain("roofs", on_roofs, this);
		return;
	}
	goto("CapitalRunner", "start");
}

// The west door leads down to the pirates' hold, open while their rematch waits there (a save made
// in the hold comes back in front of it, anchor "exitDD").
function on_hold() {
	if( hasFlag("RebossDD.reboss") && !hasFlag("RebossDD.bossBeaten") )
		goto("RebossDD", "Start");
	else
		armAgain("hold", on_hold, this);
}
