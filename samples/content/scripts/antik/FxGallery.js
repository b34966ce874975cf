// The effects a level script starts: a portal that takes a character away, and the ice
// guardian's power sequence for an ally. Each sets its flag once its effect has begun or ended.
function portal() {
	var taken = getEntities("ENpc(Cog)");
	new FxWarp(taken[0].x, taken[0].y + 1, taken);
	setFlag("fx_portal");
}

function guardian() {
	var ally = getEntities("ENpc(Rariza)")[0];
	var skadi = getEntities("ENpc(IceGardian)")[0];
	getInvocFX(ally, skadi);
	setFlag("fx_guardian");
}
