// SylvesForest, present period: the fairy joins the team here, and the level marks while she is out
// (the power dispatch calls "ambientFairy" with true when she leaves the hero, false when she goes).
// At the top of the forest, where the blue mushroom lands, the prophet waits with the Dalkins'
// medal: their land of the past, Demonia, calls for the hero.

function init() {
	state().addTeam("Fairy");
}

function ambientFairy(out) {
	if( out )
		setFlag("fairyOut");
	else
		unsetFlag("fairyOut");
}

function act_prophet() {
	this.talk("The Dalkins sent this medal for you. Their land, Demonia, is at war.");
	if( !this.ask("Go to Demonia?") ) {
		this.talk("The medal will wait with me.");
		return;
	}
	quickAddItem("DalkinMedal");
	this.talk("Hold it tight: the forest's old magic will carry you there.");
	goto("Demonia0", null, "past");
}
